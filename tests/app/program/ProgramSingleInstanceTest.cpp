// SPDX-License-Identifier: GPL-3.0-or-later
// The real program runs once per session: a second launch hands its request to the running one
// and leaves without tapping anything, and a killed instance does not block the next start.

#include "ProgramRun.h"
#include "app/ToneScenario.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class ProgramSingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(ToneScenario::writeTo(scenario)); }

    QStringList arguments(const QString& recordings) const
    {
        return {"--scenario",   scenario,  "--defaults", dir.filePath("defaults.json"),
                "--sim-record", recordings};
    }

    // Waits until the program listens for later launches (it claims the session first thing).
    static bool waitUntilListening(ProgramRun& run)
    {
        const QString socket = QDir(run.runtimeDir).filePath("quillmere.socket");
        const QDeadlineTimer deadline(30000);
        if (!run.process.waitForStarted())
            return false;
        while (!QFileInfo::exists(socket)) {
            if (run.process.state() != QProcess::Running || deadline.hasExpired())
                return false;
            run.process.waitForFinished(50);
        }
        return true;
    }

    QTemporaryDir dir;
    QString scenario = dir.filePath("scenario.json");
    QString firstRecordings = dir.filePath("first");
    QString secondRecordings = dir.filePath("second");
};

TEST_F(ProgramSingleInstanceTest, ASecondLaunchHandsItsRequestOverAndLeaves)
{
    ProgramRun running;
    running.start(arguments(firstRecordings));
    ASSERT_TRUE(waitUntilListening(running));

    ProgramRun second;
    second.runtimeDir = running.runtimeDir;
    second.start(arguments(secondRecordings));
    ASSERT_TRUE(second.process.waitForFinished(30000));
    EXPECT_EQ(second.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(QDir(secondRecordings).isEmpty()) << "the second launch started an audio system";

    QByteArray log;
    const QDeadlineTimer deadline(30000);
    while (!log.contains("a second launch asked for the panel") && !deadline.hasExpired()) {
        running.process.waitForReadyRead(50);
        log += running.process.readAllStandardError();
    }
    EXPECT_TRUE(log.contains("a second launch asked for the panel")) << log.toStdString();
    EXPECT_EQ(running.process.state(), QProcess::Running);

    running.process.terminate();
    ASSERT_TRUE(running.process.waitForFinished(30000));
    EXPECT_EQ(running.process.exitCode(), 0);
}

TEST_F(ProgramSingleInstanceTest, AKilledInstanceDoesNotBlockTheNextStart)
{
    ProgramRun killed;
    killed.start(arguments(firstRecordings));
    ASSERT_TRUE(waitUntilListening(killed));
    killed.process.kill(); // SIGKILL: nothing is cleaned up
    ASSERT_TRUE(killed.process.waitForFinished(30000));
    ASSERT_TRUE(QFileInfo::exists(QDir(killed.runtimeDir).filePath("quillmere.socket")));

    ProgramRun next;
    next.runtimeDir = killed.runtimeDir;
    ASSERT_TRUE(next.runUntil(arguments(secondRecordings), QDir(secondRecordings).filePath("speakers.wav"),
                              ToneScenario::twoSecondsOfAudio / 8));
    EXPECT_TRUE(next.stoppedCleanly);
}

// Without a session runtime folder, and with the temporary folder's runtime-<user> taken by
// someone else, two launches from different working folders still meet: the lock and the socket
// go in a folder of this user's own, never in the working folder.
TEST_F(ProgramSingleInstanceTest, WithoutARuntimeFolderLaunchesFromDifferentFoldersStillMeet)
{
    QTemporaryDir temp;
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const QByteArray taken =
        QFile::encodeName(temp.filePath("runtime-" + QString::fromLocal8Bit(user->pw_name)));
    if (::mkdir(taken.constData(), 0700) != 0 || ::chown(taken.constData(), 65534, 65534) != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";
    QTemporaryDir firstFolder;
    QTemporaryDir secondFolder;
    const auto launch = [&](ProgramRun& run, const QString& folder, const QString& recordings) {
        run.runtimeDir.clear();
        run.environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        run.environment.insert(QStringLiteral("TMPDIR"), temp.path());
        run.process.setWorkingDirectory(folder);
        run.start(arguments(recordings));
    };

    ProgramRun running;
    launch(running, firstFolder.path(), firstRecordings);
    const QString socket = QDir(temp.filePath(QStringLiteral("quillmere-%1").arg(::geteuid())))
                               .filePath(QStringLiteral("quillmere.socket"));
    const QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(socket) && running.process.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        running.process.waitForFinished(50);
    ASSERT_TRUE(QFileInfo::exists(socket)) << running.process.readAllStandardError().toStdString();

    ProgramRun second;
    launch(second, secondFolder.path(), secondRecordings);
    ASSERT_TRUE(second.process.waitForFinished(30000));
    EXPECT_EQ(second.process.exitCode(), 0);
    EXPECT_TRUE(QDir(secondRecordings).isEmpty()) << "the second launch started an audio system";
    EXPECT_EQ(running.process.state(), QProcess::Running);
    for (const QTemporaryDir* folder : {&firstFolder, &secondFolder})
        EXPECT_TRUE(QDir(folder->path()).isEmpty()) << "a launch left its lock in its working folder";

    running.process.terminate();
    ASSERT_TRUE(running.process.waitForFinished(30000));
    EXPECT_EQ(running.process.exitCode(), 0);
}

} // namespace
