// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/BiquadCoefficients.h"
#include "audio/eq/EQCurve.h"
#include "audio/eq/EQPresetLibrary.h"
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(BiquadCoefficientsTest, CentreIsKeptBelowFortyNinePercentOfTheRate)
{
    // 16 kHz fits under 0.49 × 44100; at 22050 it moves down to 10804.5 Hz.
    EXPECT_NE(BiquadCoefficients::peaking(6, 16000, 44100), BiquadCoefficients::peaking(6, 21609, 44100));
    EXPECT_EQ(BiquadCoefficients::peaking(6, 16000, 22050), BiquadCoefficients::peaking(6, 10804.5f, 22050));
    // A centre below 10 Hz is raised to 10 Hz.
    EXPECT_EQ(BiquadCoefficients::peaking(6, 1, 48000), BiquadCoefficients::peaking(6, 10, 48000));
    // A zero or negative sample rate yields the identity filter instead of peaking coefficients.
    EXPECT_EQ(BiquadCoefficients::peaking(6, 1000, 0), BiquadCoefficients::identity());
    EXPECT_EQ(BiquadCoefficients::peaking(6, 1000, -1), BiquadCoefficients::identity());
}

} // namespace
