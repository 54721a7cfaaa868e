// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/dsp/VectorOps.h"
#include "audio/fixtures/Noise.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// The one-pass peak against the two plain scans it stands for: where every sample is finite it is
// the reference peak to the bit; otherwise it is not finite. Every length up to three vectors and a
// tail, with the odd value at every position, so neither the vector loop nor the tail can miss it.
TEST(VectorOpsTest, FinitePeakIsTheReferencePeakOrNotFinite)
{
    struct Case {
        const char* what;
        float value;
    };
    const Case cases[] = {
        {"largest negative", -0.75f},
        {"negative zero", -0.0f},
        {"smallest denormal", std::numeric_limits<float>::denorm_min()},
        {"largest finite", -FLT_MAX},
        {"inf", INFINITY},
        {"-inf", -INFINITY},
        {"NaN", std::numeric_limits<float>::quiet_NaN()},
        {"NaN with its sign bit", -std::numeric_limits<float>::quiet_NaN()},
        {"signalling NaN", std::numeric_limits<float>::signaling_NaN()},
    };
    EXPECT_EQ(VectorOps::finitePeak(nullptr, 0), 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::int64_t n = 1; n <= 13; ++n) {
            for (std::int64_t at = 0; at < n; ++at) {
                std::vector<float> samples = noise(std::size_t(n), unsigned(n));
                for (float& s : samples)
                    s *= 0.5f; // below every case's magnitude but the zeros and denormal
                samples[std::size_t(at)] = c.value;
                const float peak = VectorOps::finitePeak(samples.data(), n);
                if (VectorOps::isFinite(samples.data(), n)) {
                    const float reference = VectorOps::maxMagnitude(samples.data(), n);
                    ASSERT_EQ(std::memcmp(&peak, &reference, sizeof peak), 0)
                        << "n=" << n << " at " << at << ": " << peak << " != " << reference;
                } else {
                    ASSERT_FALSE(std::isfinite(peak)) << "n=" << n << " at " << at;
                }
            }
        }
    }
    // Only zeros and a denormal: the peak is the denormal, not rounded to zero.
    std::vector<float> quiet(9, -0.0f);
    quiet[7] = -std::numeric_limits<float>::denorm_min();
    EXPECT_EQ(VectorOps::finitePeak(quiet.data(), 9), std::numeric_limits<float>::denorm_min());
}

// Out of place and in place alike: the product of each sample, as the in-place scale gives it.
TEST(VectorOpsTest, ScaleIntoAnotherBufferMatchesScaleInPlace)
{
    const std::vector<float> source = noise(37, 5);
    std::vector<float> inPlace = source;
    VectorOps::scale(inPlace.data(), 37, 0.3f);
    std::vector<float> copied(37, 9.0f);
    VectorOps::scale(source.data(), copied.data(), 37, 0.3f);
    EXPECT_EQ(copied, inPlace);
    std::vector<float> same = source;
    VectorOps::scale(same.data(), same.data(), 37, 0.3f);
    EXPECT_EQ(same, inPlace);
}

} // namespace
