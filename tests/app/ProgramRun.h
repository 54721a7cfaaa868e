// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs the real program until one of its recordings holds enough audio, then stops it with
// SIGTERM as a desktop session would. It waits for the recording, never for a fixed time.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

struct ProgramRun {
    QProcess process;
    bool stoppedCleanly = false;

    // Runs the program and stops it once `watchedFile` holds more than `bytes` bytes.
    bool runUntil(const QStringList& arguments, const QString& watchedFile, qint64 bytes)
    {
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(QStringLiteral(QUILLMERE_PROGRAM), arguments);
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
