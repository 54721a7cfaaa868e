// SPDX-License-Identifier: GPL-3.0-or-later
#include "Format.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// printf's "%.1f" or "%g" as the C library prints them in the C locale: correctly rounded from the
// exact binary value (so 2.25 gives 2.2, as printf does) and keeping the sign of a negative zero.
// QString::asprintf rounds such ties away from zero and drops that sign; std::snprintf would
// follow the user's locale, which the application installs, and print a decimal comma.
QString printed(double value, std::chars_format format, int precision)
{
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    return error == std::errc() ? QString::fromLatin1(buffer, end - buffer) : QString();
}

} // namespace

QString Format::shortDecibels(float gain)
{
    if (gain <= -95.0f)
        return QStringLiteral(u"\u2212\u221E");
    // Compared in single precision: 0.05 itself must not earn a plus sign.
    const QString sign = gain > 0.05f ? QStringLiteral("+") : QString();
    return sign + printed(double(gain), std::chars_format::fixed, 1);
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
    // "%g": six significant digits, trailing zeros and a trailing point dropped.
    if (hertz >= 1000.0)
        return printed(hertz / 1000.0, std::chars_format::general, 6) + QStringLiteral(" kHz");
    return printed(hertz, std::chars_format::general, 6) + QStringLiteral(" Hz");
}

QString Format::bandFrequency(float hertz)
{
    if (hertz < 1000.0f)
        return QString::number(int(hertz));
    const float kilohertz = hertz / 1000.0f;
    if (kilohertz == std::floor(kilohertz))
        return QString::number(int(kilohertz)) + QLatin1Char('k');
    return QString::asprintf("%.1fk", double(kilohertz));
}
