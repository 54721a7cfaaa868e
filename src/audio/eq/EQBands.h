// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The equaliser's ten bands: centre frequencies, the gain range the faders offer, the preamp's
// range.

#include <array>

namespace EQBands {

inline constexpr int count = 10;
inline constexpr std::array<float, count> frequencies{32, 64, 125, 250, 500, 1000, 2000, 4000, 8000, 16000};

struct GainRange {
    float lowerBound;
    float upperBound;
};
inline constexpr GainRange gainRange{-18.0f, 18.0f};
inline constexpr GainRange preampRange{-24.0f, 12.0f};

// A gain smaller than this in magnitude is heard as no change: such a band is flat.
inline constexpr float audibleGainDB = 0.01f;

// The value within the range; NaN takes the lower bound.
float limited(float gainDB, GainRange range);

} // namespace EQBands
