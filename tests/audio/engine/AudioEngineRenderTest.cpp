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

TEST_F(AudioEngineRenderTest, PresetReachesTheLiveTap)
{
    AudioEngine& e = startEngine();
    const EQPreset& bassCut = EQPresetLibrary::builtIn()[2];
    e.applyPreset(bassCut, player);
    EXPECT_EQ(tapOf(player)->eq().lastSettings(), bassCut.settings(true));
    EXPECT_EQ(e.appStates()[player].eqPresetKey, "preset.bassCut");
}

} // namespace

namespace {

// The stored form admits any float, so a state written by hand or by an older program can carry
// gains far beyond the controls. Its curve is kept as stored, but what reaches the device stays
// finite: the filters get the gains the controls could set.
TEST_F(AudioEngineRenderTest, AStoredCurveBeyondTheControlsPlaysFiniteAudio)
{
    struct Case {
        const char* what;
        const char* eq;
    };
    const Case cases[] = {
        {"preamp of 1000 dB", R"({"gains": [0,0,0,0,0,0,0,0,0,0], "preampDB": 1000, "isEnabled": true})"},
        {"band gain of 3e38 dB", R"({"gains": [0,0,0,0,0,3e38,0,0,0,0], "preampDB": 0, "isEnabled": true})"},
        {"both, and a cut of -3e38 dB",
         R"({"gains": [-3e38,0,0,0,0,3e38,0,0,0,0], "preampDB": 1000, "isEnabled": true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray stored =
            QByteArray(R"({"org.example.Player": {"volume": 1, "boost": 1, "isMuted": false,
            "isPinned": true, "isIgnored": false, "eq": )") +
            c.eq + "}}";
        ASSERT_TRUE(AppAudioState::decode(stored)) << "the stored form admits it";
        defaults->setValue(QStringLiteral("Quillmere.appStates.v1"), stored);
        AudioEngine& e = restartEngine();
        ASSERT_TRUE(tapOf(player) && tapOf(player)->isActive());
        EXPECT_EQ(e.appStates()[player].eq, AppAudioState::decode(stored)->value(player).eq)
            << "kept as stored";

        hardware->clearCapturedAudio();
        hardware->advance(9600);
        const std::vector<float> played = hardware->capturedAudio("speakers");
        ASSERT_FALSE(played.empty());
        EXPECT_TRUE(std::all_of(played.begin(), played.end(), [](float s) { return std::isfinite(s); }));
        EXPECT_GT(hardware->peak("speakers", 0), 0.0f) << "the application is still heard";
    }
}

} // namespace
