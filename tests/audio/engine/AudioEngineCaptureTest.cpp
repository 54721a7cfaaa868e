// SPDX-License-Identifier: GPL-3.0-or-later
// Denied audio capture: taps that stay silent while their application plays are released so the
// application is heard natively, and the retry builds them again.
#include "audio/fixtures/EngineFixture.h"
#include "support/LogCapture.h"

namespace {

constexpr const char* radio = "org.example.Radio";
const QString blockedLine = QStringLiteral("Audio capture is blocked");

class AudioEngineCaptureTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        hardware->setCaptureDenied(true);
    }

    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            engine->pollLevels();
    }

    void startRadio()
    {
        sim::ProcessSpec process;
        process.pid = 601;
        process.bundleID = QString::fromLatin1(radio);
        process.running = true;
        process.signal = {sim::SignalSpec::Type::Sine, 440.0, 0.25f};
        hardware->addProcess(process);
        workspace->addInstalledApp({radio, "/usr/share/applications/radio.desktop", "Radio", "radio"});
        engine->refreshApps();
    }
};

TEST_F(AudioEngineCaptureTest, SilentTapOfAPlayingApplicationIsReleasedOnThe201stTick)
{
    LogCapture log;
    AudioEngine& e = startEngine();
    ASSERT_TRUE(tapOf(player));
    settle();
    EXPECT_LT(measure("speakers"), 0.0001f); // muted by the tap, which hears nothing

    tick(100);
    startRadio();
    ASSERT_TRUE(tapOf(radio));
    tick(100);
    EXPECT_TRUE(tapOf(player));
    EXPECT_FALSE(e.audioCaptureBlocked());

    tick(1);
    EXPECT_FALSE(tapOf(player));
    EXPECT_TRUE(tapOf(radio));
    EXPECT_TRUE(e.audioCaptureBlocked());
    EXPECT_EQ(log.count(blockedLine), 1);
    EXPECT_EQ(
        log.count(QStringLiteral("Audio capture is blocked — released 1 tap(s) to restore native audio")), 1);
    EXPECT_EQ(e.apps().size(), 2); // still listed
    EXPECT_NEAR(measure("speakers"), 0.5f, 0.001f);

    // While blocked nobody gets a new tap; the second release logs nothing more.
    e.refreshApps();
    EXPECT_FALSE(tapOf(player));
    tick(100);
    EXPECT_TRUE(e.controllers().empty());
    EXPECT_TRUE(nothingLeftInBackend());
    EXPECT_EQ(log.count(blockedLine), 1);
    tick(1);
    EXPECT_TRUE(e.meterLevels().isEmpty());
}

TEST_F(AudioEngineCaptureTest, RetryBuildsTheTapsAgain)
{
    AudioEngine& e = startEngine();
    tick(201);
    ASSERT_TRUE(e.audioCaptureBlocked());

    hardware->setCaptureDenied(false);
    e.retryAudioCapture();
    EXPECT_FALSE(e.audioCaptureBlocked());
    ASSERT_TRUE(tapOf(player) && tapOf(player)->isActive());
    settle();
    EXPECT_TRUE(tapOf(player)->render().sawAudio.load());
    tick(300);
    EXPECT_TRUE(tapOf(player));
    settle();
    tick(1);
    EXPECT_GT(e.meterLevels().value(player).left, 0.3f);
}

TEST_F(AudioEngineCaptureTest, RetryCountsSilenceOfExistingTapsFromZero)
{
    AudioEngine& e = startEngine();
    tick(150);
    startRadio();
    tick(51); // player released, radio at 51
    ASSERT_TRUE(e.audioCaptureBlocked());
    tapOf(radio)->render().sawAudio.store(true); // as if it had heard something once

    e.retryAudioCapture();
    EXPECT_FALSE(tapOf(radio)->render().sawAudio.load());
    ASSERT_TRUE(tapOf(player));
    tick(200);
    EXPECT_TRUE(tapOf(player));
    EXPECT_TRUE(tapOf(radio));
    tick(1);
    EXPECT_FALSE(tapOf(player));
    EXPECT_FALSE(tapOf(radio));
}

TEST_F(AudioEngineCaptureTest, ANewTapOfTheSameApplicationCountsFromZero)
{
    AudioEngine& e = startEngine();
    tick(150);
    e.setIgnored(true, player);
    e.setIgnored(false, player);
    ASSERT_TRUE(tapOf(player));
    tick(200);
    EXPECT_TRUE(tapOf(player));
    EXPECT_FALSE(e.audioCaptureBlocked());
    tick(1);
    EXPECT_FALSE(tapOf(player));
    EXPECT_TRUE(e.audioCaptureBlocked());
}

TEST_F(AudioEngineCaptureTest, ApplicationThatStopsPlayingIsNotCountedSilent)
{
    AudioEngine& e = startEngine();
    e.setVolume(0.9f, player); // keeps it listed once silent
    tick(150);
    hardware->setProcessRunning(501, false);
    e.refreshApps();
    tick(300);
    EXPECT_TRUE(tapOf(player)); // listed (still has processes and a tap) and never released
    EXPECT_FALSE(e.audioCaptureBlocked());
}

// What an application goes through before the meter loop runs, and when its tap should go.
struct SilentTapCase {
    const char* name;
    std::function<void(AudioEngine&, sim::SimulatedAudioHardware&, const QString& app)> prepare;
    int releasedAtTick; // 0: still tapped after 30 s
};

// The meter loop and the audio running side by side, as in the program: each tick plays 50 ms
// of audio first, so a tap is judged on what actually went through it.
class AudioEngineSilentTapTest : public EngineFixture, public ::testing::WithParamInterface<SilentTapCase> {
protected:
    static constexpr std::uint32_t framesPerTick = 48000 / 20;

    struct Run {
        float loudest = 0.0f;   // on the speakers, meanwhile
        int releasedAtTick = 0; // when the player's tap went away; 0 when it stayed
    };
    Run run(int ticks)
    {
        Run result;
        for (int tick = 1; tick <= ticks; ++tick) {
            hardware->clearCapturedAudio();
            hardware->advance(framesPerTick);
            clock->advance(std::chrono::milliseconds(50));
            result.loudest = std::max(result.loudest, hardware->peak(QStringLiteral("speakers"), 0));
            engine->pollLevels();
            if (!result.releasedAtTick && !tapOf(player))
                result.releasedAtTick = tick;
        }
        return result;
    }
};

TEST_P(AudioEngineSilentTapTest, OnlyATapThatHearsNothingIsTakenForDeniedCapture)
{
    const SilentTapCase& c = GetParam();
    AudioEngine& e = startEngine();
    c.prepare(e, *hardware, QString::fromLatin1(player));
    ASSERT_TRUE(tapOf(player) && tapOf(player)->isActive());

    const Run first = run(c.releasedAtTick ? c.releasedAtTick : 600);
    EXPECT_EQ(first.releasedAtTick, c.releasedAtTick);
    EXPECT_LT(first.loudest, 0.0001f); // the tap kept it quiet for as long as it lasted
    EXPECT_EQ(e.audioCaptureBlocked(), c.releasedAtTick != 0);
    if (c.releasedAtTick) // released: nothing holds the application's own output back any more
        EXPECT_TRUE(nothingLeftInBackend());
    else
        EXPECT_TRUE(tapOf(player)->isActive());
}

// The player (pid 501) goes on playing, too quietly for any sample to pass the silence floor.
void playBelowTheSilenceFloor(sim::SimulatedAudioHardware& hardware)
{
    hardware.setProcessSignal(501, {sim::SignalSpec::Type::Sine, 1000.0, 0.000005f});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AudioEngineSilentTapTest,
    ::testing::Values(
        SilentTapCase{"Muted", [](AudioEngine& e, auto&, const QString& app) { e.setMuted(true, app); }, 0},
        SilentTapCase{"VolumeZero", [](AudioEngine& e, auto&, const QString& app) { e.setVolume(0.0f, app); },
                      0},
        SilentTapCase{"CaptureDenied",
                      [](AudioEngine&, sim::SimulatedAudioHardware& h, auto&) { h.setCaptureDenied(true); },
                      201},
        // The system shows the near-silence arriving, so it is the application's own.
        SilentTapCase{
            "BelowTheSilenceFloor",
            [](AudioEngine&, sim::SimulatedAudioHardware& h, auto&) { playBelowTheSilenceFloor(h); }, 0},
        // Where the system cannot tell, silence is all there is to go by.
        SilentTapCase{"BelowTheSilenceFloorWhereTheSystemCannotTell",
                      [](AudioEngine& e, sim::SimulatedAudioHardware& h, const QString& app) {
                          playBelowTheSilenceFloor(h);
                          h.removeProperty(e.controllers().at(app)->tapID(),
                                           {coreaudio::kAudioTapPropertyInputIsFlowing});
                      },
                      201}),
    [](const ::testing::TestParamInfo<SilentTapCase>& info) { return std::string(info.param.name); });

} // namespace
