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

// Without a session runtime folder, and with every name another user could know in the temporary
// folder taken by them (Qt's runtime-<user>, our quillmere-<uid>), two launches from different
// working folders still meet: the lock and the socket go in a folder of this user's own, never in
// the working folder.
TEST_F(ProgramSingleInstanceTest, WithoutARuntimeFolderLaunchesFromDifferentFoldersStillMeet)
{
    QTemporaryDir temp;
    QTemporaryDir state;
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    for (const QString& name : {"runtime-" + QString::fromLocal8Bit(user->pw_name),
                                QStringLiteral("quillmere-%1").arg(::geteuid())}) {
        const QByteArray taken = QFile::encodeName(temp.filePath(name));
        if (::mkdir(taken.constData(), 0700) != 0 || ::chown(taken.constData(), 65534, 65534) != 0)
            GTEST_SKIP() << "giving a folder to another user needs root";
    }
    QTemporaryDir firstFolder;
    QTemporaryDir secondFolder;
    const auto launch = [&](ProgramRun& run, const QString& folder, const QString& recordings) {
        run.runtimeDir.clear();
        run.environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        run.environment.insert(QStringLiteral("TMPDIR"), temp.path());
        run.environment.insert(QStringLiteral("XDG_STATE_HOME"), state.path());
        run.process.setWorkingDirectory(folder);
        run.start(arguments(recordings));
    };
    const auto socket = [&] {
        const QStringList folders = QDir(temp.path())
                                        .entryList({QStringLiteral("quillmere-%1-*").arg(::geteuid())},
                                                   QDir::Dirs | QDir::NoDotAndDotDot);
        return folders.size() == 1
                   ? QDir(temp.filePath(folders.front())).filePath(QStringLiteral("quillmere.socket"))
                   : QString();
    };

    ProgramRun running;
    launch(running, firstFolder.path(), firstRecordings);
    const QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(socket()) && running.process.state() != QProcess::NotRunning &&
           !deadline.hasExpired())
        running.process.waitForFinished(50);
    ASSERT_TRUE(QFileInfo::exists(socket())) << running.process.readAllStandardError().toStdString();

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

// A launch made as the running instance quits is not taken for handed over: it waits for the
// instance to end and runs itself.
TEST_F(ProgramSingleInstanceTest, ALaunchMadeWhileTheInstanceQuitsRunsItself)
{
    ProgramRun quitting;
    quitting.process.setProcessChannelMode(QProcess::ForwardedChannels);
    quitting.start(arguments(firstRecordings));
    ASSERT_TRUE(waitUntilListening(quitting));
    // Recording: the quit on SIGTERM is set up.
    const QString firstSpeakers = QDir(firstRecordings).filePath("speakers.wav");
    const QDeadlineTimer started(30000);
    while (QFileInfo(firstSpeakers).size() <= ToneScenario::twoSecondsOfAudio / 16 && !started.hasExpired())
        quitting.process.waitForFinished(20);

    // The quit begins; the launch comes while it goes on, or just after it ended.
    quitting.process.terminate();
    ProgramRun relaunch;
    relaunch.runtimeDir = quitting.runtimeDir;
    relaunch.process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    relaunch.start(arguments(secondRecordings));
    ASSERT_TRUE(quitting.process.waitForFinished(30000));
    EXPECT_EQ(quitting.process.exitCode(), 0);

    const QString secondSpeakers = QDir(secondRecordings).filePath("speakers.wav");
    const QDeadlineTimer running(30000);
    while (QFileInfo(secondSpeakers).size() <= ToneScenario::twoSecondsOfAudio / 16 &&
           relaunch.process.state() != QProcess::NotRunning && !running.hasExpired())
        relaunch.process.waitForFinished(20);
    EXPECT_EQ(relaunch.process.state(), QProcess::Running) << "the launch was lost";
    relaunch.process.terminate();
    ASSERT_TRUE(relaunch.process.waitForFinished(30000));
    EXPECT_EQ(relaunch.process.exitCode(), 0);
}

} // namespace
