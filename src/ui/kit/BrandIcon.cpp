// SPDX-License-Identifier: GPL-3.0-or-later
#include "BrandIcon.h"

#include "BrandGeometry.h"
#include "Symbols.h"

#include <QPainter>
#include <QPen>

#include <cmath>

namespace {

// Pixels per point in every template image.
constexpr qreal templateScale = 2.0;
// Far beyond any icon; keeps a runaway size from asking for an absurd allocation.
constexpr qreal largestPointSize = 1024.0;

} // namespace

QString BrandIcon::symbolName(Style style)
{
    switch (style) {
    case Style::speaker:
        return QStringLiteral("speaker.wave.2.fill");
    case Style::waveform:
        return QStringLiteral("waveform");
    case Style::equalizer:
        return QStringLiteral("chart.bar.fill");
    // `brand` falls through to the empty name, which statusImage reads as "draw the mark".
    case Style::brand:
        break;
    }
    return {};
}

namespace BrandIcon {

QImage statusImage(Style style)
{
    const QString name = symbolName(style);
    return name.isEmpty() ? brandTemplate(statusPointSize) : symbolTemplate(name, statusPointSize);
}

QImage brandTemplate(qreal s)
{
    // Rejects NaN, infinities, zero, negative and oversized sizes before any allocation.
    if (!std::isfinite(s) || s <= 0 || s > largestPointSize)
        return {};
    // 18 points gives a 36-pixel square; a size such as 0.4 truncates to 0 pixels and returns
    // null.
    const int pixels = int(templateScale * s);
    if (pixels <= 0)
        return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // The allocation can fail, and a failed one yields a null image.
    if (image.isNull())
        return {};
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawn in points with y growing upwards, as the mark's geometry is given.
        painter.scale(pixels / s, pixels / s);
        painter.translate(0, s);
        painter.scale(1, -1);

        // In fractions of the size, the wave spans 0.105 to 0.8 across and 0.2 to 0.8 up, leaving
        // room at the right for the dot.
        const QRectF waveRect(0.105 * s, 0.2 * s, 0.695 * s, 0.6 * s);
        painter.strokePath(BrandGeometry::cgPath(waveRect, false),
                           QPen(Qt::black, 0.11 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The wave's last point, on the right edge of waveRect, is the dot's centre.
        const QPointF dotCentre = BrandGeometry::points(waveRect, false).constLast();
        const qreal radius = 0.135 * s;
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(dotCentre, radius, radius);
    }
    // The ratio is pixels/s, which is 2 unless truncation shrank the pixels, so the image reports
    // its size in points.
    image.setDevicePixelRatio(pixels / s);
    return image;
}

QImage symbolTemplate(const QString& name, int pointSize)
{
    const QImage symbol = Symbols::image(name, pointSize, Qt::black, templateScale);
    // A missing symbol falls back to the brand mark at the same point size.
    return symbol.isNull() ? brandTemplate(pointSize) : symbol;
}

} // namespace BrandIcon
