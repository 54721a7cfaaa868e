// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/dsp/EQProcessor.h"
#include "audio/dsp/StereoBiquadCascade.h"
#include "audio/eq/EQBands.h"
#include "audio/eq/EQCurve.h"
#include "audio/fixtures/Noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Flat settings with one band's gain and the preamp replaced. The band index is used unchecked,
// and every caller passes 0 to 9.
EQSettings withBand(int band, float gain, float preamp = 0.0f)
{
    EQSettings settings = EQSettings::flat();
    settings.gains[std::size_t(band)] = gain;
    settings.preampDB = preamp;
    return settings;
}

// Level in dB of a sine at `frequency` after the processor, measured once the filters settled.
double sineGainDB(EQProcessor& eq, float frequency, float rate)
{
    // One second of samples, so at 48000 Hz n is 48000.
    const std::size_t n = std::size_t(rate); // one second
    std::vector<float> left(n), right(n);
    for (std::size_t i = 0; i < n; ++i)
        left[i] = right[i] = float(std::sin(2.0 * M_PI * frequency * double(i) / rate));
    // The signal is fed in 512-frame blocks, as an audio cycle would deliver it. The last block is
    // shorter: 48000 = 93 × 512 + 384.
    for (std::size_t start = 0; start < n; start += 512)
        eq.process(left.data() + start, right.data() + start,
                   std::int64_t(std::min<std::size_t>(512, n - start)));
    float peak = 0.0f;
    // Only the second half is measured, which leaves out the filters' start-up transient. For
    // example, a peak of 2.0 gives 20·log10(2) ≈ 6.02 dB.
    for (std::size_t i = n / 2; i < n; ++i)
        peak = std::max(peak, std::fabs(left[i]));
    return 20.0 * std::log10(double(peak));
}

} // namespace

// With flat settings no band is active, the preamp is exactly 1 and every pending section is the
// identity, so output equals input to the bit.
TEST(EQProcessorTest, FlatSettingsPassSamplesThroughBitForBit)
{
    EQProcessor eq(48000);
    eq.update(EQSettings::flat());
    EXPECT_EQ(eq.activeBandCount(), 0);
    EXPECT_EQ(eq.preampLinear(), 1.0f);
    for (const BiquadCoefficients& section : eq.pendingSections())
        EXPECT_EQ(section, BiquadCoefficients::identity());

    std::vector<float> left = noise(1024, 1), right = noise(1024, 2);
    left[3] = 1e-40f; // a denormal sample survives untouched as well
    const std::vector<float> originalLeft = left, originalRight = right;
    eq.process(left.data(), right.data(), 1024);
    EXPECT_EQ(left, originalLeft);
    EXPECT_EQ(right, originalRight);
}

// The bypass threshold sits between 0.009 and 0.01 dB and applies to boosts and cuts alike. Only
// band 4's section is checked against the identity.
TEST(EQProcessorTest, BandsBelowOneHundredthOfADecibelAreBypassed)
{
    struct Case {
        float gain;
        std::int64_t activeBands;
    };
    for (const Case& c : {Case{0.009f, 0}, Case{-0.009f, 0}, Case{0.01f, 1}, Case{-0.01f, 1}}) {
        EQProcessor eq(48000);
        eq.update(withBand(4, c.gain));
        EXPECT_EQ(eq.activeBandCount(), c.activeBands) << c.gain;
        EXPECT_EQ(eq.pendingSections()[4] == BiquadCoefficients::identity(), c.activeBands == 0) << c.gain;
    }
    // Missing gains are identities too.
    EQProcessor eq(48000);
    // Settings that hold just two gains leave bands 2 onward unset; they count as inactive and get
    // identity sections.
    eq.update(EQSettings{{3.0f, 3.0f}, 0.0f, true});
    EXPECT_EQ(eq.activeBandCount(), 2);
    EXPECT_EQ(eq.pendingSections()[2], BiquadCoefficients::identity());
}

// A preamp of -4 dB gives a factor of 10^(-4/20) ≈ 0.630957, applied to both channels even with no
// active band.
TEST(EQProcessorTest, PreampAloneScalesBothChannelsAndIsIgnoredWhenDisabled)
{
    EQProcessor eq(48000);
    EQSettings settings = EQSettings::flat();
    settings.preampDB = -4.0f;
    eq.update(settings);
    std::vector<float> left(64, 1.0f), right(64, -0.5f);
    eq.process(left.data(), right.data(), 64);
    EXPECT_NEAR(left[63], 0.630957f, 1e-6f);
    EXPECT_NEAR(right[0], -0.5f * 0.630957f, 1e-6f);

    // With isEnabled false, a band and a preamp are both set yet the noise passes through
    // unchanged.
    settings = withBand(5, 6.0f, -4.0f);
    settings.isEnabled = false;
    eq.update(settings);
    std::vector<float> input = noise(256, 3);
    left = right = input;
    eq.process(left.data(), right.data(), 256);
    EXPECT_EQ(left, input);
    EXPECT_EQ(right, input);
}

// Stored curves may hold any float; the filters get the nearest gain the controls can set.
TEST(EQProcessorTest, GainsBeyondTheControlsAreLimitedBeforeTheFilters)
{
    struct Case {
        const char* what;
        float gain;
        float preamp;
        float filteredGain;
        float filteredPreamp;
    };
    // Band gains are limited to ±18 dB and the preamp to -24..+12 dB. Infinities go to the nearer
    // bound and NaN goes to the lower bound.
    const Case cases[] = {
        {"huge", 3e38f, 1000.0f, 18.0f, 12.0f},
        {"huge cuts", -3e38f, -1e30f, -18.0f, -24.0f},
        {"infinite", INFINITY, -INFINITY, 18.0f, -24.0f},
        {"NaN takes the lower bound", NAN, NAN, -18.0f, -24.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EQProcessor eq(48000);
        eq.update(withBand(3, c.gain, c.preamp));
        EXPECT_EQ(eq.pendingSections()[3],
                  BiquadCoefficients::peaking(c.filteredGain, EQBands::frequencies[3], 48000));
        EXPECT_FLOAT_EQ(eq.preampLinear(), std::pow(10.0f, c.filteredPreamp / 20.0f));
        // lastSettings keeps the value as given. NaN is compared with isnan because NaN never
        // equals itself.
        const float kept = eq.lastSettings().gains[3];
        EXPECT_TRUE(kept == c.gain || (std::isnan(kept) && std::isnan(c.gain))) << "the curve itself is kept";
    }
}

TEST(EQProcessorTest, SineThroughABandMatchesItsCurve)
{
    struct Case {
        int band;
        float gain;
        float frequency;
        double expectedDB;
    };
    // The cases check full gain at the tested band frequency and 0 dB far from it, within 0.1 dB,
    // for both a boost and a cut.
    const Case cases[] = {
        {5, 6.0f, 1000.0f, 6.0}, {5, 6.0f, 20.0f, 0.0},   {5, 6.0f, 20000.0f, 0.0},
        {0, 6.5f, 32.0f, 6.5},   {0, 6.5f, 1000.0f, 0.0}, {5, -12.0f, 1000.0f, -12.0},
    };
    for (const Case& c : cases) {
        EQProcessor eq(48000);
        eq.update(withBand(c.band, c.gain));
        EXPECT_NEAR(sineGainDB(eq, c.frequency, 48000), c.expectedDB, 0.1)
            << "band " << c.band << " at " << c.frequency << " Hz";
    }
}

TEST(EQProcessorTest, UpdateTakesEffectAtNextCycleWithClearedState)
{
    EQProcessor eq(48000);
    eq.update(withBand(0, 12.0f));
    std::vector<float> left = noise(512, 4), right = noise(512, 5);
    eq.process(left.data(), right.data(), 512);
    // The first update has been consumed by the cycle, so no swap is left pending.
    EXPECT_FALSE(eq.isSwapRequested());

    // A fresh processor given the second settings directly must produce the same block: the
    // swap cleared the state the first settings left behind.
    const EQSettings second = withBand(9, -6.0f);
    eq.update(second);
    // The swap stays pending until the next process call, which both installs the new sections and
    // clears the filter history.
    EXPECT_TRUE(eq.isSwapRequested());
    EQProcessor fresh(48000);
    fresh.update(second);
    std::vector<float> a = noise(512, 6), b = a;
    std::vector<float> c = noise(512, 7), d = c;
    eq.process(a.data(), c.data(), 512);
    fresh.process(b.data(), d.data(), 512);
    EXPECT_EQ(a, b);
    EXPECT_EQ(c, d);
}

TEST(EQProcessorTest, UpdatesWhileASwapIsPendingHandOverTheLatestCompleteSet)
{
    EQProcessor eq(48000);
    std::vector<float> left(16), right(16);
    // Interleave updates and cycles in every pattern of up to three updates per cycle; the
    // cycle must always run on exactly the set of the last update before it.
    for (int round = 0; round < 12; ++round) {
        // The number of updates before each cycle repeats 1, 2, 3: round 0 gives 1, round 1 gives
        // 2, round 2 gives 3.
        const int updates = 1 + round % 3;
        EQSettings last;
        for (int u = 0; u < updates; ++u) {
            // Band (round+u)%10 with gain 1+round+u, so round 4, u 1 sets band 5 to 6 dB. Every
            // update differs from the one before it.
            last = withBand((round + u) % 10, float(1 + round + u));
            eq.update(last);
        }
        // The reference only ever sees the last update, so a cycle running on any earlier set
        // would differ from it.
        EQProcessor reference(48000);
        reference.update(last);
        std::vector<float> expectedLeft = noise(16, unsigned(round)), expectedRight = expectedLeft;
        left = expectedLeft;
        right = expectedRight;
        eq.process(left.data(), right.data(), 16);
        reference.process(expectedLeft.data(), expectedRight.data(), 16);
        ASSERT_EQ(left, expectedLeft) << "round " << round;
    }
}

// setSampleRate alone rebuilds nothing. The following update recomputes band 9 at 22050 Hz, and
// the rate change leaves lastSettings untouched.
TEST(EQProcessorTest, SampleRateChangeAppliesAtNextUpdate)
{
    EQProcessor eq(48000);
    eq.update(withBand(9, 6.0f));
    eq.setSampleRate(22050);
    eq.update(eq.lastSettings());
    EXPECT_EQ(eq.pendingSections()[9], BiquadCoefficients::peaking(6.0f, 10804.5f, 22050));
    EXPECT_EQ(eq.lastSettings(), withBand(9, 6.0f));
}

// After twenty silent 512-frame cycles, every sample must be either exactly zero or at least 1e-30
// in magnitude, and the final sample must be zero.
TEST(EQProcessorTest, DecayedTailStateIsClearedAtTheEndOfACycle)
{
    EQProcessor eq(48000);
    eq.update(withBand(9, 6.0f));
    std::vector<float> left = noise(512, 8), right = noise(512, 9);
    eq.process(left.data(), right.data(), 512);
    // Long silence: the 16 kHz section decays fast; its state must reach exact zero rather than
    // lingering in the denormal range.
    for (int cycle = 0; cycle < 20; ++cycle) {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        eq.process(left.data(), right.data(), 512);
    }
    for (float s : left)
        EXPECT_TRUE(s == 0.0f || std::fabs(s) >= 1e-30f);
    EXPECT_EQ(left.back(), 0.0f);
}
