// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/EQBands.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace EQBands {

float limited(float gainDB, GainRange range)
{
    return std::isnan(gainDB) ? range.lowerBound : std::clamp(gainDB, range.lowerBound, range.upperBound);
}

QString label(int band)
{
    assert(band >= 0 && band < count);
    const float frequency = frequencies[std::size_t(band)];
    if (frequency < 1000.0f)
        return QString::number(int(frequency));
    const float kilohertz = frequency / 1000.0f;
    if (kilohertz == std::floor(kilohertz))
        return QString::number(int(kilohertz)) + QLatin1Char('k');
    return QString::asprintf("%.1fk", double(kilohertz));
}

} // namespace EQBands
