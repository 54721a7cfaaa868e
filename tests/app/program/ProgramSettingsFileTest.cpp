// SPDX-License-Identifier: GPL-3.0-or-later
// The program with something at its settings path that is no settings file: it still reaches its
// main loop and quits in order on SIGTERM, and keeps what stood there aside.

#include "ProgramRun.h"
#include "app/ToneScenario.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

// A FIFO opened for reading waits for a writer that never comes: the program would hang before
// its main loop, deaf to SIGTERM, at every start.
TEST(ProgramSettingsFileTest, AFifoAtTheSettingsPathNeitherHoldsTheStartNorTheQuit)
{
    QTemporaryDir dir;
    const QString scenario = dir.filePath("scenario.json");
    const QString defaults = dir.filePath("defaults.json");
    ASSERT_TRUE(ToneScenario::writeTo(scenario));
    ASSERT_EQ(::mkfifo(QFile::encodeName(defaults).constData(), 0600), 0);

    ProgramRun program;
    const bool recorded =
        program.runUntil({"--scenario", scenario, "--defaults", defaults, "--sim-record", dir.path()},
                         dir.filePath("speakers.wav"), ToneScenario::twoSecondsOfAudio);
    if (!program.stoppedCleanly) {
        program.process.kill();
        program.process.waitForFinished();
    }
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(program.stoppedCleanly) << "SIGTERM did not end the program in order";

    struct stat aside {};
    ASSERT_EQ(::lstat(QFile::encodeName(defaults + ".unreadable").constData(), &aside), 0);
    EXPECT_TRUE(S_ISFIFO(aside.st_mode));
    EXPECT_FALSE(QFileInfo(defaults).exists() && !QFileInfo(defaults).isFile());
}

} // namespace
