// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The status item's images, one per icon style. Each is a template: black shapes over
// transparency, meant to be tinted by whoever shows it (give it to a QIcon with setIsMask(true)),
// drawn at twice its point size and tagged with a device pixel ratio of 2. Every call draws a
// new image; nothing is cached.

#include <QImage>
#include <QString>

#include <array>

namespace BrandIcon {

// The looks the status item can take: the brand mark, or one of three symbols.
enum class Style { brand, speaker, waveform, equalizer };

inline constexpr std::array<Style, 4> allStyles{Style::brand, Style::speaker, Style::waveform,
                                                Style::equalizer};

// The point size the status item asks for.
inline constexpr int statusPointSize = 18;

// The symbol a style draws; empty for `brand`, which draws the brand mark.
QString symbolName(Style style);

// The image of `style` at the status item's size: the drawn brand mark for `brand`, otherwise the
// style's symbol, or the brand mark when the symbol set lacks it.
QImage statusImage(Style style);

// The brand mark as a template of `pointSize` points: the wave and a round dot on its last point.
// A null image when the size is not a positive finite number of reasonable size.
QImage brandTemplate(qreal pointSize);

// The symbol `name` as a template of `pointSize` points, or the brand mark when there is no such
// symbol.
QImage symbolTemplate(const QString& name, int pointSize);

} // namespace BrandIcon
