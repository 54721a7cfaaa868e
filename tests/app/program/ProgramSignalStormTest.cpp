// SPDX-License-Identifier: GPL-3.0-or-later
// A storm of SIGTERM and SIGINT, as a session that ends impatiently sends, from before the quit to
// the program's last instruction: the program still quits in order, its recordings finished, and
// never hangs in the signal handler.

#include "ProgramRun.h"
#include "WavFile.h"
#include "app/ToneScenario.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace {

TEST(ProgramSignalStormTest, TheProgramQuitsInOrderThroughAStormOfSignals)
{
    QTemporaryDir dir;
    const QString scenario = dir.filePath("scenario.json");
    ASSERT_TRUE(ToneScenario::writeTo(scenario));
    const QString recordings = dir.filePath("recordings");
    const QString speakers = QDir(recordings).filePath("speakers.wav");
    const QString defaults = dir.filePath("defaults.json");

    ProgramRun run;
    run.process.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    run.start({"--scenario", scenario, "--sim-record", recordings, "--defaults", defaults});
    ASSERT_TRUE(run.process.waitForStarted());
    // Recording means the program is past its start, its quit on signals set up.
    const QDeadlineTimer started(60000);
    while (QFileInfo(speakers).size() <= ToneScenario::twoSecondsOfAudio / 16) {
        ASSERT_EQ(run.process.state(), QProcess::Running) << run.process.readAllStandardError().toStdString();
        ASSERT_FALSE(started.hasExpired());
        run.process.waitForFinished(20);
    }

    // Thousands a second, until the program is gone: its whole teardown is inside the storm.
    const pid_t pid = pid_t(run.process.processId());
    const QDeadlineTimer deadline(30000);
    int sent = 0;
    while (!run.process.waitForFinished(0) && !deadline.hasExpired()) {
        ::kill(pid, sent % 3 ? SIGTERM : SIGINT);
        ++sent;
        ::usleep(200);
    }
    const bool finished = run.process.state() == QProcess::NotRunning;
    if (!finished) {
        run.process.kill();
        run.process.waitForFinished();
    }
    ASSERT_TRUE(finished) << "still running 30 s into the storm, after " << sent << " signals";
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit) << "ended by a signal after " << sent;
    EXPECT_EQ(run.process.exitCode(), 0);
    EXPECT_TRUE(WavFile::read(speakers)) << "the recording was not finished: " << QFileInfo(speakers).size();
}

} // namespace
