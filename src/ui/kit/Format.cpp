// SPDX-License-Identifier: GPL-3.0-or-later
#include "Format.h"

#include <cmath>

QString Format::shortDecibels(float gain)
{
    if (gain <= -95.0f)
        return QStringLiteral(u"\u2212\u221E");
    // Compared in single precision: 0.05 itself must not earn a plus sign.
    const QString sign = gain > 0.05f ? QStringLiteral("+") : QString();
    return sign + QString::asprintf("%.1f", double(gain));
}

QString Format::decibels(float gain)
{
    if (gain <= -95.0f)
        return shortDecibels(gain);
    return shortDecibels(gain) + QStringLiteral(" dB");
}

QString Format::percent(float fraction)
{
    const float hundredfold = fraction * 100.0f;
    // Outside what a 64-bit integer holds (or not a number) there is no whole percentage to show.
    constexpr float limit = 9.2e18f;
    if (!std::isfinite(hundredfold) || std::fabs(hundredfold) >= limit)
        return QStringLiteral("--%");
    return QString::number(static_cast<qint64>(std::llround(hundredfold))) + QLatin1Char('%');
}

QString Format::sampleRate(double hertz)
{
    if (hertz >= 1000.0)
        return QString::asprintf("%g kHz", hertz / 1000.0);
    return QString::asprintf("%g Hz", hertz);
}
