// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/dsp/StereoBiquadCascade.h"
#include "audio/eq/BiquadCoefficients.h"
#include "audio/eq/EQBands.h"
#include "audio/fixtures/Noise.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The fast kernel against the plain one, over block sizes that exercise the pipeline's fill and
// drain (shorter than, equal to and longer than its depth) and state carried between blocks.
TEST(StereoBiquadCascadeTest, PipelinedKernelMatchesReference)
{
    StereoBiquadCascade::Sections sections;
    const float gains[10] = {6.5f, -5.5f, 4, 2, -18, 18, 0.5f, -3, 5.5f, 6.5f};
    for (std::size_t k = 0; k < sections.size(); ++k)
        sections[k] = BiquadCoefficients::peaking(gains[k], EQBands::frequencies[k], 44100);
    for (bool eightWide : {false, true}) {
        if (eightWide && !StereoBiquadCascade::hasEightWideVectors())
            continue;
        SCOPED_TRACE(eightWide ? "eight-wide" : "four-wide");
        StereoBiquadCascade fast, reference;
        fast.setSections(sections);
        reference.setSections(sections);

        for (std::int64_t frames : {1, 5, 9, 10, 11, 12, 17, 512, 0, 3, 1000}) {
            std::vector<float> left = noise(std::size_t(frames), unsigned(frames)),
                               right = noise(std::size_t(frames), 99);
            std::vector<float> refLeft = left, refRight = right;
            if (eightWide)
                fast.processEightWide(left.data(), right.data(), frames, 0.7f);
            else
                fast.processFourWide(left.data(), right.data(), frames, 0.7f);
            reference.processReference(refLeft.data(), refRight.data(), frames, 0.7f);
#if defined(__x86_64__) && !defined(__FMA__)
            // Without fused multiply-adds both kernels round every operation the same way.
            ASSERT_EQ(left, refLeft) << frames;
            ASSERT_EQ(right, refRight) << frames;
#else
            for (std::size_t i = 0; i < left.size(); ++i) {
                ASSERT_NEAR(left[i], refLeft[i], 1e-5f * std::max(1.0f, std::fabs(refLeft[i])))
                    << frames << "/" << i;
                ASSERT_NEAR(right[i], refRight[i], 1e-5f * std::max(1.0f, std::fabs(refRight[i])))
                    << frames << "/" << i;
            }
#endif
        }
    }
}

} // namespace
