// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/EQBands.h"

#include <algorithm>
#include <cmath>

namespace EQBands {

float limited(float gainDB, GainRange range)
{
    // NaN takes the lower bound. For example, 20 dB in the gain range becomes 18, and −30 dB in
    // the preamp range becomes −24.
    return std::isnan(gainDB) ? range.lowerBound : std::clamp(gainDB, range.lowerBound, range.upperBound);
}

} // namespace EQBands
