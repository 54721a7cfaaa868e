// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The symbol images the views draw: our own monochrome SVG glyphs, one per symbol name
// ("speaker.wave.2.fill", "gearshape", …), kept as resources under :/symbols and tinted to the
// colour the caller asks for. Desktop icon themes differ too much to rely on for these.
//
// Each glyph is drawn at a weight, as the system font draws its symbols: the files hold the
// regular weight; lighter and heavier weights thin or thicken its lines, and heavier ones thicken
// its filled shapes too.
//
// Main thread only. Rendered images are cached by name, size, weight, colour and pixel ratio, so
// asking again on every paint is cheap.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>

class Symbols {
public:
    Symbols() = delete;

    enum class Weight { light, regular, medium, semibold, bold };
    // How much heavier than regular a weight draws the glyph's lines.
    static qreal strokeScale(Weight weight);

    // Whether a glyph of that name exists.
    static bool has(const QString& name);

    // Every glyph name the set holds, sorted.
    static QStringList names();

    // The glyph filling a square of pixelSize device-independent pixels, drawn at
    // pixelSize·devicePixelRatio device pixels in `colour` (its alpha included) over transparency,
    // and tagged with that pixel ratio. A null image when the glyph is missing or the size or
    // ratio is not a positive finite number.
    static QImage image(const QString& name, int pixelSize, Weight weight, const QColor& colour,
                        qreal devicePixelRatio = 1.0);
    // At the regular weight.
    static QImage image(const QString& name, int pixelSize, const QColor& colour,
                        qreal devicePixelRatio = 1.0);

    // The same as a pixmap, for widgets and painters that want one.
    static QPixmap pixmap(const QString& name, int pixelSize, Weight weight, const QColor& colour,
                          qreal devicePixelRatio = 1.0);
    static QPixmap pixmap(const QString& name, int pixelSize, const QColor& colour,
                          qreal devicePixelRatio = 1.0);

    // An icon holding the glyph at 1x and 2x, for buttons and menus. A null icon when the glyph
    // is missing.
    static QIcon icon(const QString& name, int pixelSize, Weight weight, const QColor& colour);
    static QIcon icon(const QString& name, int pixelSize, const QColor& colour);
};
