// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/dsp/SpectrumAnalyzer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A sine of the given amplitude, sampled at `rate` from phase zero.
std::vector<float> sine(float frequency, float amplitude, std::size_t n, float rate = 48000)
{
    std::vector<float> samples(n);
    for (std::size_t i = 0; i < n; ++i)
        samples[i] = amplitude * float(std::sin(2.0 * M_PI * frequency * double(i) / rate));
    return samples;
}

// The bar whose bins hold `frequency`.
std::size_t barOf(const SpectrumAnalyzer& analyzer, float frequency)
{
    // The bin width is rate/fftSize. At 48000/1024 = 46.875 Hz per bin, 1000 Hz gives 21.33, which
    // rounds to bin 21.
    const std::int64_t bin = std::lround(frequency / (analyzer.sampleRate() / float(analyzer.fftSize())));
    const auto& bounds = analyzer.bandBounds();
    for (std::size_t bar = 0; bar < bounds.size(); ++bar) {
        // Bars hold the half-open bin range [first, second).
        if (bounds[bar].first <= bin && bin < bounds[bar].second)
            return bar;
    }
    // bounds.size() is returned when no bar holds the bin.
    return bounds.size();
}

} // namespace

// With a 1024-point FFT and 40 bars, the first six bars all map to bin 1 alone and the last spans
// bins 293 to 340. Every bar is non-empty, starts at bin 1 or above and ends at 511 at most.
TEST(SpectrumAnalyzerTest, BandBoundsAt48kHz)
{
    const SpectrumAnalyzer analyzer(1024, 48000, 40);
    const auto& bounds = analyzer.bandBounds();
    ASSERT_EQ(bounds.size(), 40u);
    for (std::size_t bar = 0; bar < 6; ++bar)
        EXPECT_EQ(bounds[bar], (std::pair<std::int64_t, std::int64_t>{1, 2})) << bar;
    EXPECT_EQ(bounds[6], (std::pair<std::int64_t, std::int64_t>{2, 3}));
    EXPECT_EQ(bounds[39], (std::pair<std::int64_t, std::int64_t>{293, 341}));
    for (const auto& [lower, upper] : bounds) {
        EXPECT_GE(lower, 1);
        EXPECT_LT(lower, upper);
        EXPECT_LE(upper, 511);
    }
}

TEST(SpectrumAnalyzerTest, NewAnalyzerAndSilenceGiveZeros)
{
    SpectrumAnalyzer analyzer(1024, 48000, 40);
    // A new analyzer reports zeros before any samples arrive.
    EXPECT_EQ(analyzer.snapshot(), std::vector<float>(40, 0.0f));
    // Opposite-phase channels cancel in the mono mix.
    const std::vector<float> left = sine(1000, 1, 1024);
    std::vector<float> right(left.size());
    // The right channel is the exact negation of the left, so the mono mix is zero in every
    // sample.
    std::transform(left.begin(), left.end(), right.begin(), [](float s) { return -s; });
    analyzer.push(left.data(), right.data(), 1024);
    EXPECT_EQ(analyzer.snapshot(), std::vector<float>(40, 0.0f));
}

TEST(SpectrumAnalyzerTest, SuccessiveSnapshotsOfAOneKilohertzSineRiseThenFall)
{
    SpectrumAnalyzer analyzer(1024, 48000, 40);
    const std::size_t bar = barOf(analyzer, 1000);
    const std::vector<float> tone = sine(1000, 1, 1024);
    // Each expected value closes 0.55 of the remaining gap to 1: 0.55 + 0.45 × 0.55 = 0.7975, and
    // 0.7975 + 0.2025 × 0.55 ≈ 0.9089.
    const float expectedRise[] = {0.55f, 0.7975f, 0.9089f};
    for (float expected : expectedRise) {
        analyzer.push(tone.data(), tone.data(), 1024);
        const std::vector<float> bars = analyzer.snapshot();
        EXPECT_NEAR(bars[bar], expected, 0.01f);
        // Far from the tone the bars stay low.
        EXPECT_LT(bars[2], 0.3f);
    }
    const std::vector<float> silence(1024, 0.0f);
    float previous = analyzer.snapshot()[bar]; // still the tone: one more rise
    for (int i = 0; i < 3; ++i) {
        analyzer.push(silence.data(), silence.data(), 1024);
        const float now = analyzer.snapshot()[bar];
        // Each silent push scales the bar by 0.82.
        EXPECT_NEAR(now, previous * 0.82f, 1e-5f);
        previous = now;
    }
}

TEST(SpectrumAnalyzerTest, MonoMixAndRingWrap)
{
    // Identical channels of amplitude a look like a mono input of amplitude a, however the
    // samples arrived; pushing past the ring's end keeps the newest 1024.
    SpectrumAnalyzer oneGo(1024, 48000, 40), manyCycles(1024, 48000, 40);
    const std::vector<float> tone = sine(3000, 0.25f, 6000);
    // Only the last 1024 samples of the tone are pushed, in one call.
    oneGo.push(tone.data() + 6000 - 1024, tone.data() + 6000 - 1024, 1024);
    for (std::size_t start = 0; start < tone.size(); start += 512) {
        // 6000 samples arrive as eleven 512-frame blocks plus a final block of 368.
        const std::int64_t n = std::int64_t(std::min<std::size_t>(512, tone.size() - start));
        manyCycles.push(tone.data() + start, tone.data() + start, n);
    }
    // writeIndex counts every sample pushed, not a position within the 1024-sample ring.
    EXPECT_EQ(manyCycles.writeIndex(), 6000);
    const std::vector<float> a = oneGo.snapshot(), b = manyCycles.snapshot();
    for (std::size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(a[i], b[i], 1e-6f) << i;
    // A 0.25-amplitude tone at 3000 Hz still lifts its own bar above 0.4.
    EXPECT_GT(a[barOf(oneGo, 3000)], 0.4f);
}
