// SPDX-License-Identifier: GPL-3.0-or-later
#include "Palette.h"

#include "ThemedRoot.h"

#include <QWidget>

namespace {

// Opaque, from 0–255 channel values.
QColor rgb(int red, int green, int blue)
{
    return QColor(red, green, blue);
}

// Translucent white and black tint whatever lies under them, so strokes and shadows adapt to the
// surface below.
QColor white(qreal opacity)
{
    return QColor::fromRgbF(1.0f, 1.0f, 1.0f, float(opacity));
}

QColor black(qreal opacity)
{
    return QColor::fromRgbF(0.0f, 0.0f, 0.0f, float(opacity));
}

} // namespace

const Palette& Palette::dark()
{
    // Built once on first use; the initialisers follow the order of Palette's members.
    static const Palette palette{
        .canvas = rgb(13, 15, 18),
        .canvasDeep = rgb(7, 8, 10),
        .surface = rgb(22, 26, 31),
        .surfaceRaised = rgb(30, 35, 42),
        .surfaceHover = rgb(36, 42, 50),
        .stroke = white(0.075),
        .strokeStrong = white(0.16),
        .textPrimary = rgb(243, 245, 248),
        .textSecondary = rgb(152, 162, 176),
        .textTertiary = rgb(102, 112, 125),
        .accent = rgb(59, 224, 190),
        .accentDim = withOpacity(rgb(59, 224, 190), 0.16),
        .warm = rgb(255, 179, 92),
        .warmDim = withOpacity(rgb(255, 179, 92), 0.16),
        .meterLow = rgb(59, 224, 190),
        .meterMid = rgb(247, 206, 91),
        .meterHigh = rgb(255, 107, 107),
        .shadow = black(0.55),
    };
    return palette;
}

const Palette& Palette::light()
{
    // The same roles as dark, with dim tints at 12% rather than 16% and a much lighter shadow.
    static const Palette palette{
        .canvas = rgb(242, 243, 245),
        .canvasDeep = rgb(230, 232, 236),
        .surface = rgb(255, 255, 255),
        .surfaceRaised = rgb(247, 248, 250),
        .surfaceHover = rgb(237, 239, 243),
        .stroke = black(0.075),
        .strokeStrong = black(0.16),
        .textPrimary = rgb(17, 21, 26),
        .textSecondary = rgb(90, 100, 114),
        .textTertiary = rgb(139, 147, 160),
        .accent = rgb(15, 169, 140),
        .accentDim = withOpacity(rgb(15, 169, 140), 0.12),
        .warm = rgb(201, 122, 22),
        .warmDim = withOpacity(rgb(201, 122, 22), 0.12),
        .meterLow = rgb(15, 169, 140),
        .meterMid = rgb(217, 163, 38),
        .meterHigh = rgb(224, 90, 90),
        .shadow = black(0.12),
    };
    return palette;
}

const Palette& Palette::of(const QWidget* widget)
{
    const ThemedRoot* root = ThemedRoot::enclosing(widget);
    // A widget outside any themed root gets the dark palette.
    return root ? root->themePalette() : dark();
}

QColor Palette::withOpacity(QColor colour, qreal opacity)
{
    // Multiplies the alpha already there: the dark stroke, white at 0.075, at 0.65 becomes about
    // 0.049.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QColor Palette::mix(const QColor& from, const QColor& to, qreal t)
{
    // Linear per channel, alpha included: t of 0.5 lands halfway; t is not clamped here.
    const auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    // The result is built in the RGB spec whatever spec the inputs used.
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}
