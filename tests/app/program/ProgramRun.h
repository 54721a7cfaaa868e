// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the real program until one of its recordings holds enough audio, then stops it with
// SIGTERM as a desktop session would. It waits for the recording, never for a fixed time.
//
// The program runs once per session (its endpoint in XDG_RUNTIME_DIR), so every run gets a
// runtime folder of its own unless a test means two runs to meet in one.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

struct ProgramRun {
    QProcess process;
    bool stoppedCleanly = false;
    QTemporaryDir ownRuntimeDir;
    QString runtimeDir = ownRuntimeDir.path();
    // Where runUntil sends the program's standard error; empty: to the test's own.
    QString errorFile;

    // The program's environment, to which start() adds XDG_RUNTIME_DIR unless runtimeDir is empty.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

    void start(const QStringList& arguments)
    {
        QProcessEnvironment programEnvironment = environment;
        if (!runtimeDir.isEmpty())
            programEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        process.setProcessEnvironment(programEnvironment);
        process.start(QStringLiteral(QUILLMERE_PROGRAM), arguments);
    }

    // Runs the program and stops it once `watchedFile` holds more than `bytes` bytes.
    bool runUntil(const QStringList& arguments, const QString& watchedFile, qint64 bytes)
    {
        process.setProcessChannelMode(errorFile.isEmpty() ? QProcess::ForwardedChannels
                                                          : QProcess::ForwardedOutputChannel);
        if (!errorFile.isEmpty())
            process.setStandardErrorFile(errorFile);
        start(arguments);
        if (!process.waitForStarted())
            return false;
        QElapsedTimer timer;
        timer.start();
        while (QFileInfo(watchedFile).size() <= bytes) {
            if (process.state() != QProcess::Running || timer.elapsed() > 60000) {
                process.kill();
                process.waitForFinished();
                return false;
            }
            process.waitForFinished(50);
        }
        process.terminate(); // SIGTERM
        stoppedCleanly = process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
                         process.exitCode() == 0;
        return true;
    }
};
