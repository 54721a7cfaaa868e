// SPDX-License-Identifier: GPL-3.0-or-later
// End to end: what an application's tap makes of its audio on the output devices.
#include "audio/fixtures/EngineFixture.h"

#include "audio/eq/EQPresetLibrary.h"

namespace {

constexpr float sineAmplitude = 0.5f;

class AudioEngineRenderTest : public EngineFixture {};

TEST_F(AudioEngineRenderTest, PlayingApplicationIsListedTappedAndHeardThroughItsTap)
{
    AudioEngine& e = startEngine();

    ASSERT_EQ(e.apps().size(), 1);
    EXPECT_EQ(e.apps().first()->id(), player);
    EXPECT_EQ(e.apps().first()->name(), "Player");
    const auto tap = tapOf(player);
    ASSERT_TRUE(tap && tap->isActive());
    ASSERT_EQ(hardware->taps().size(), 1u);
    EXPECT_EQ(hardware->taps().front().muteBehavior, coreaudio::CATapMutedWhenTapped);

    settle();
    EXPECT_NEAR(measure("speakers"), sineAmplitude, 0.01f);
    EXPECT_NEAR(measure("speakers", 0.1, 1), sineAmplitude, 0.01f);
}

TEST_F(AudioEngineRenderTest, GainIsVolumeSquaredTimesBoost)
{
    struct Case {
        float volume;
        float boost;
        float expectedGain;
    };
    for (const Case c : {Case{0.5f, 1.0f, 0.25f}, Case{0.5f, 4.0f, 1.0f}, Case{1.0f, 1.5f, 1.5f}}) {
        SCOPED_TRACE(testing::Message() << c.volume << " x " << c.boost);
        AudioEngine& e = startEngine();
        e.setVolume(c.volume, player);
        e.setBoost(c.boost, player);
        EXPECT_FLOAT_EQ(tapOf(player)->render().targetGain.load(), c.expectedGain);
        settle();
        EXPECT_NEAR(measure("speakers"), sineAmplitude * c.expectedGain, 0.01f);
    }
}

TEST_F(AudioEngineRenderTest, PlusSixDecibelsAtOneKilohertzDoublesTheSine)
{
    AudioEngine& e = startEngine();
    e.setEQGain(6.0f, 5, player); // band 5 is 1 kHz
    settle();
    EXPECT_NEAR(measure("speakers"), 2.0f * sineAmplitude, 0.02f);
}

TEST_F(AudioEngineRenderTest, MutingRampsToSilenceAndUnmutingRampsBack)
{
    AudioEngine& e = startEngine();
    settle();
    e.setMuted(true, player);
    // The first 5 ms after the mute still carry sound, fading: no click.
    const float fading = measure("speakers", 0.005);
    EXPECT_GT(fading, 0.1f);
    EXPECT_LT(fading, sineAmplitude);
    settle(0.3);
    EXPECT_LT(measure("speakers"), 0.001f);

    e.setMuted(false, player);
    EXPECT_LT(measure("speakers", 0.005), 0.4f);
    settle(0.3);
    EXPECT_NEAR(measure("speakers"), sineAmplitude, 0.01f);
}

TEST_F(AudioEngineRenderTest, TappedProcessNoLongerReachesTheDeviceAndAReleasedTapGivesItBack)
{
    AudioEngine& e = startEngine();
    e.setVolume(0.0f, player);
    settle();
    // Only the tap's (silent) output reaches the speakers: the process's own audio is muted.
    EXPECT_LT(measure("speakers"), 0.0001f);

    e.setIgnored(true, player);
    EXPECT_TRUE(e.controllers().empty());
    EXPECT_TRUE(nothingLeftInBackend());
    EXPECT_NEAR(measure("speakers"), sineAmplitude, 0.001f);
}

TEST_F(AudioEngineRenderTest, RouteToTwoDevicesPlaysOnBoth)
{
    AudioEngine& e = startEngine();
    e.setRoute(QStringList{"speakers", "usb"}, player);
    ASSERT_EQ(hardware->aggregates().size(), 1u);
    EXPECT_EQ(tapOf(player)->targetDeviceUIDs(), (QStringList{"speakers", "usb"}));
    settle();
    EXPECT_NEAR(measure("speakers"), sineAmplitude, 0.01f);
    EXPECT_NEAR(measure("usb"), sineAmplitude, 0.01f);
    EXPECT_LT(measure("buds"), 0.0001f);
}

TEST_F(AudioEngineRenderTest, PresetReachesTheLiveTap)
{
    AudioEngine& e = startEngine();
    const EQPreset& bassCut = EQPresetLibrary::builtIn()[2];
    e.applyPreset(bassCut, player);
    EXPECT_EQ(tapOf(player)->eq().lastSettings(), bassCut.settings(true));
    EXPECT_EQ(e.appStates()[player].eqPresetKey, "preset.bassCut");
}

} // namespace
