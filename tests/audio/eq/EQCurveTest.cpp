// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/EQCurve.h"
#include "audio/eq/BiquadCoefficients.h"
#include "audio/eq/EQPresetLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A flat curve with one band changed; band is used as an index without a bounds check.
EQSettings withBand(int band, float gain)
{
    EQSettings settings = EQSettings::flat();
    settings.gains[std::size_t(band)] = gain;
    return settings;
}

// The curve's value at the point nearest to `frequency` on a dense axis.
float responseAt(const EQSettings& settings, float frequency)
{
    // 2001 points make the log axis dense, so the nearest point lies close to the requested
    // frequency.
    const int points = 2001;
    const std::vector<float> curve = EQCurve::response(settings, 48000, points);
    const float position = EQCurve::normalizedPosition(frequency) * float(points - 1);
    // The index is rounded and clamped, so frequencies outside 32 Hz…16 kHz read the end points of
    // the curve.
    return curve[std::size_t(std::clamp(std::lround(position), 0L, long(points - 1)))];
}

} // namespace

// Band 5 is centred on 1 kHz and band 0 on 32 Hz.
TEST(EQCurveTest, PeakingBandsHaveTheirGainAtTheCentreAndNoneFarAway)
{
    const EQSettings oneKilohertz = withBand(5, 6.0f);
    EXPECT_NEAR(responseAt(oneKilohertz, 1000), 6.0f, 0.05f);
    EXPECT_NEAR(responseAt(oneKilohertz, 32), 0.0f, 0.05f);
    EXPECT_NEAR(responseAt(oneKilohertz, 16000), 0.0f, 0.2f);

    // The lowest band, whose a1 sits close to −2, still peaks where it should and nowhere else.
    const EQSettings bass = withBand(0, 6.5f);
    EXPECT_NEAR(BiquadCoefficients::peaking(6.5f, 32, 48000).a1, -1.998f, 0.001f);
    const std::vector<float> curve = EQCurve::response(bass, 48000, 160);
    // The first of 160 points lies at position 0, which is 32 Hz, the lowest band's centre.
    EXPECT_NEAR(curve.front(), 6.5f, 0.01f);
    EXPECT_NEAR(responseAt(bass, 1000), 0.0f, 0.05f);
    EXPECT_LE(*std::max_element(curve.begin(), curve.end()), 6.5f + 1e-3f);
    EXPECT_GE(*std::min_element(curve.begin(), curve.end()), -1e-3f);
}

TEST(EQCurveTest, BandsCountOnlyAboveOneHundredthOfADecibel)
{
    // 0.01 dB itself is left out of the curve (the processor does filter it).
    const std::vector<float> flat = EQCurve::response(withBand(5, 0.01f), 48000, 160);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](float v) { return v == 0.0f; }));
    // 0.02 dB does count, and shows up at the centre as more than 0.015 dB.
    EXPECT_GT(responseAt(withBand(5, 0.02f), 1000), 0.015f);
    EXPECT_EQ(EQCurve::response(EQSettings::flat(), 48000, 160), std::vector<float>(160, 0.0f));
}

// Bass Boost's preamp is −4 dB; turning the equaliser off drops only that offset, so every point
// differs by −4.
TEST(EQCurveTest, DisabledSettingsShowBandShapesWithoutThePreamp)
{
    const EQPreset& bassBoost = EQPresetLibrary::builtIn()[1];
    const std::vector<float> enabled = EQCurve::response(bassBoost.settings(true), 48000, 160);
    const std::vector<float> disabled = EQCurve::response(bassBoost.settings(false), 48000, 160);
    for (std::size_t i = 0; i < enabled.size(); ++i)
        EXPECT_NEAR(enabled[i] - disabled[i], -4.0f, 1e-4f);
    // The disabled curve still shows the band shapes: over 6 dB at its lowest point, where the
    // first gain is 6.5.
    EXPECT_GT(disabled.front(), 6.0f);

    // Without a usable rate only the preamp is left.
    EXPECT_EQ(EQCurve::response(bassBoost.settings(true), 0, 3), std::vector<float>(3, -4.0f));
}

// 32 Hz maps to 0 and 16 kHz to 1 on a log axis; 715.5 Hz, close to √(32 × 16000) ≈ 715.5, lands
// at 0.5.
TEST(EQCurveTest, NormalizedPositionIsLogarithmicAndUnclamped)
{
    EXPECT_FLOAT_EQ(EQCurve::normalizedPosition(32), 0.0f);
    EXPECT_FLOAT_EQ(EQCurve::normalizedPosition(16000), 1.0f);
    EXPECT_NEAR(EQCurve::normalizedPosition(715.5f), 0.5f, 1e-3f);
    EXPECT_LT(EQCurve::normalizedPosition(16), 0.0f);
    EXPECT_GT(EQCurve::normalizedPosition(20000), 1.0f);
}
