// SPDX-License-Identifier: GPL-3.0-or-later
// The program taps what plays and applies each application's stored settings to what the devices
// play.

#include "ProgramRun.h"
#include "app/ToneScenario.h"
#include "WavFile.h"

#include "audio/engine/AppAudioState.h"
#include "platform/system/UserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(ProgramStoredStatesTest, RecordingsCarryTheTappedApplicationsProcessedByTheirStoredStates)
{
    QTemporaryDir dir;
    const QString scenarioFile = dir.filePath("scenario.json");
    ASSERT_TRUE(ToneScenario::writeTo(scenarioFile));

    // Tone: half volume (a quarter of the amplitude), +6.02 dB at 1 kHz (twice it), routed to the
    // DAC. Quiet: muted.
    AppAudioState tone;
    tone.volume = 0.5f;
    tone.eq.gains[5] = 6.0206f;
    tone.routeDeviceUIDs = QStringList{QStringLiteral("usb-dac")};
    AppAudioState quiet;
    quiet.isMuted = true;
    {
        UserDefaults defaults(dir.filePath("defaults.json"));
        defaults.setValue(QStringLiteral("Quillmere.appStates.v1"),
                          *AppAudioState::encode({{"org.example.Tone", tone}, {"org.example.Quiet", quiet}}));
    }

    const QString dacFile = dir.filePath("usb-dac.wav");
    ProgramRun program;
    ASSERT_TRUE(program.runUntil(
        {"--scenario", scenarioFile, "--defaults", dir.filePath("defaults.json"), "--sim-record", dir.path()},
        dacFile, ToneScenario::twoSecondsOfAudio));
    EXPECT_TRUE(program.stoppedCleanly);

    // Judge a stretch after start-up (native audio plays until the taps are built) and before the
    // quit (which releases the taps).
    const std::size_t from = 48000, to = 72000;
    const auto dac = WavFile::read(dacFile);
    const auto speakers = WavFile::read(dir.filePath("speakers.wav"));
    ASSERT_TRUE(dac && speakers);
    EXPECT_NEAR(dac->peak(from, to), 0.5f * 0.25f * 2.0f, 0.01f);
    EXPECT_LT(speakers->peak(from, to), 1e-4f) << "a tapped or muted application is heard natively";
}

} // namespace
