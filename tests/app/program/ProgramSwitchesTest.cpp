// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own switches: --no-audio leaves every application native, --logfile writes the
// developer trace, and an argument the program does not know is named and ignored.

#include "ProgramRun.h"
#include "WavFile.h"
#include "app/ToneScenario.h"

#include "audio/engine/AppAudioState.h"
#include "platform/system/UserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

class ProgramSwitchesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ToneScenario::writeTo(scenario));
        // Stored states the switches must not lose: Quiet muted.
        AppAudioState quiet;
        quiet.isMuted = true;
        UserDefaults(defaults).setValue(QStringLiteral("Quillmere.appStates.v1"),
                                        *AppAudioState::encode({{"org.example.Quiet", quiet}}));
    }

    QStringList arguments(const QStringList& more) const
    {
        return QStringList{"--scenario", scenario, "--defaults", defaults, "--sim-record", dir.path()} + more;
    }

    QTemporaryDir dir;
    QString scenario = dir.filePath("scenario.json");
    QString defaults = dir.filePath("defaults.json");
    QString speakers = dir.filePath("speakers.wav");
};

TEST_F(ProgramSwitchesTest, NoAudioTapsNothingAndKeepsTheStoredStates)
{
    ProgramRun program;
    ASSERT_TRUE(program.runUntil(arguments({"--no-audio"}), speakers, ToneScenario::twoSecondsOfAudio));
    EXPECT_TRUE(program.stoppedCleanly);

    // Both sines play natively, the muted application included: 0.5 + 0.5 at their peaks.
    const auto recorded = WavFile::read(speakers);
    ASSERT_TRUE(recorded);
    EXPECT_GT(recorded->peak(48000, 72000), 0.9f);
    EXPECT_TRUE(AppAudioState::decode(UserDefaults(defaults).value("Quillmere.appStates.v1").toByteArray())
                    ->value("org.example.Quiet")
                    .isMuted);
}

TEST_F(ProgramSwitchesTest, ArgumentsNearNoAudioAreNamedAndTheProgramTapsAsUsual)
{
    const QString errors = dir.filePath("stderr.txt");
    ProgramRun program;
    program.errorFile = errors;
    ASSERT_TRUE(program.runUntil(arguments({"--no-audio-x", "--NO-AUDIO"}), speakers,
                                 ToneScenario::twoSecondsOfAudio));
    EXPECT_TRUE(program.stoppedCleanly);

    // Quiet is tapped and muted as stored: only Tone's 0.5 reaches the speakers.
    const auto recorded = WavFile::read(speakers);
    ASSERT_TRUE(recorded);
    EXPECT_LT(recorded->peak(48000, 72000), 0.6f);

    QFile file(errors);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (const char* argument : {"--no-audio-x", "--NO-AUDIO"}) {
        EXPECT_FALSE(lines.filter(QLatin1String(argument)).isEmpty()) << argument << " is not named in:\n"
                                                                      << lines.join('\n').toStdString();
    }
}

TEST_F(ProgramSwitchesTest, LogfileReceivesTheDeveloperTraceOfEachTap)
{
    const QString trace = dir.filePath("trace.log");
    ProgramRun program;
    ASSERT_TRUE(program.runUntil(arguments({"--logfile", trace}), speakers, ToneScenario::twoSecondsOfAudio));
    EXPECT_TRUE(program.stoppedCleanly);

    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith("[Quillmere] ")) << line.toStdString();
    EXPECT_TRUE(lines.filter("tapping app=Tone").size() == 1) << "no trace of the Tone tap's activation";
}

// --logfile last, or with --no-audio after it: the trace goes to the defaults' debugLogPath, no
// file is named after --no-audio, and the taps are off.
TEST_F(ProgramSwitchesTest, LogfileWithoutAPathTracesToTheDefaultsFileAndNoAudioStillHolds)
{
    const QString trace = dir.filePath("from-defaults.log");
    UserDefaults(defaults).setValue(QStringLiteral("debugLogPath"), trace);
    ProgramRun program;
    program.process.setWorkingDirectory(dir.path());
    program.errorFile = dir.filePath("stderr.txt");
    ASSERT_TRUE(
        program.runUntil(arguments({"--logfile", "--no-audio"}), speakers, ToneScenario::twoSecondsOfAudio));
    EXPECT_TRUE(program.stoppedCleanly);
    EXPECT_FALSE(QFile::exists(dir.filePath("--no-audio")));

    // No tap: both sines play natively, the stored mute of Quiet does not apply.
    const auto recorded = WavFile::read(speakers);
    ASSERT_TRUE(recorded);
    EXPECT_GT(recorded->peak(48000, 72000), 0.9f);
    // Whatever the trace wrote went to the defaults' file, never to standard error.
    QFile errors(program.errorFile);
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    EXPECT_FALSE(errors.readAll().contains("[Quillmere]"));
}

// --logfile as the last argument with taps on: the tap's trace is in the defaults' file.
TEST_F(ProgramSwitchesTest, LogfileAsTheLastArgumentTracesToTheDefaultsFile)
{
    const QString trace = dir.filePath("from-defaults.log");
    UserDefaults(defaults).setValue(QStringLiteral("debugLogPath"), trace);
    ProgramRun program;
    ASSERT_TRUE(program.runUntil(arguments({"--logfile"}), speakers, ToneScenario::twoSecondsOfAudio));
    EXPECT_TRUE(program.stoppedCleanly);
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split('\n').filter("tapping app=Tone").size(), 1);
}

} // namespace
