// SPDX-License-Identifier: GPL-3.0-or-later
#include "LogoMark.h"

#include "BrandGeometry.h"
#include "DropShadow.h"
#include "RoundedShape.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>

namespace {

// The brand colours never follow the palette.
const QColor& brandPlateTop()
{
    // Built once on first use and reused for every paint.
    static const QColor colour = QColor::fromRgbF(0.155f, 0.19f, 0.23f);
    return colour;
}

const QColor& brandPlateBottom()
{
    static const QColor colour = QColor::fromRgbF(0.032f, 0.041f, 0.052f);
    return colour;
}

const QColor& brandTeal()
{
    static const QColor colour = QColor::fromRgbF(0.231f, 0.878f, 0.745f);
    return colour;
}

const QColor& brandAmber()
{
    static const QColor colour = QColor::fromRgbF(1.0f, 0.702f, 0.361f);
    return colour;
}

// Sets alpha outright, unlike Palette::withOpacity, which multiplies the alpha already there.
QColor withOpacity(QColor colour, qreal opacity)
{
    colour.setAlphaF(float(opacity));
    return colour;
}

QColor white(qreal opacity)
{
    return withOpacity(Qt::white, opacity);
}

// The corner radius scales with the side: 0.225 × 44 = 9.9.
constexpr qreal plateRadiusFactor = 0.225;
constexpr qreal scaleThreshold = 44.0;

QPen roundPen(const QColor& colour, qreal width)
{
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void paintPlate(QPainter& painter, qreal s)
{
    // The body gradient runs corner to corner, top-left colour to bottom-right colour.
    const RoundedShape plate = RoundedShape::continuous(QRectF(0, 0, s, s), plateRadiusFactor * s);
    QLinearGradient body(QPointF(0, 0), QPointF(s, s));
    body.setColorAt(0, brandPlateTop());
    body.setColorAt(1, brandPlateBottom());
    plate.fill(painter, body);

    // A white sheen from the top-left corner, fading to transparent 0.72 of a side away.
    QRadialGradient sheen(QPointF(0, 0), 0.72 * s);
    sheen.setColorAt(0, white(0.1));
    sheen.setColorAt(1, white(0.0));
    plate.fill(painter, sheen);
}

void paintScale(QPainter& painter, const LogoMark::Layout& layout)
{
    const QRectF& r = layout.waveRect;
    constexpr qreal midlineWidth = 0.7;
    QPen dashed(white(0.14), midlineWidth, Qt::CustomDashLine, Qt::FlatCap);
    // Qt measures dashes in pen widths.
    dashed.setDashPattern({2.2 / midlineWidth, 3.0 / midlineWidth});
    painter.setPen(dashed);
    painter.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    // Clears the dashed pen so it does not carry into later drawing before paint restores the
    // painter.
    painter.setPen(Qt::NoPen);

    for (qsizetype i = 0; i < layout.ticks.size(); ++i) {
        const QColor colour = i == LogoMark::accentIndex ? withOpacity(brandAmber(), 0.85) : white(0.22);
        painter.fillRect(layout.ticks[i], colour);
    }
}

void paintWave(QPainter& painter, const LogoMark::Layout& layout, qreal s)
{
    // The wave comes from BrandGeometry for the same rectangle that placed the wave points and
    // ticks.
    const QPainterPath wave = BrandGeometry::cgPath(layout.waveRect, true);
    const qreal width = layout.lineWidth;

    // Layer order builds the glow: a wide faint halo at 3.2 times the line width, a blurred teal
    // shadow, then the solid line on top.
    painter.strokePath(wave, roundPen(withOpacity(brandTeal(), 0.22), 3.2 * width));

    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The shadow is cast by the stroke's outline, not its centreline, with no offset, so it
    // spreads evenly around the line.
    DropShadow::paint(painter, stroker.createStroke(wave), withOpacity(brandTeal(), 0.6), 0.05 * s,
                      QPointF());
    painter.strokePath(wave, roundPen(brandTeal(), width));
}

void paintDot(QPainter& painter, const LogoMark::Layout& layout, qreal s)
{
    // A capsule of a square rectangle is a circle.
    const RoundedShape dot = RoundedShape::capsule(layout.dot);
    DropShadow::paint(painter, dot.path(), withOpacity(brandAmber(), 0.6), 0.055 * s, QPointF());
    dot.fill(painter, brandAmber());
    dot.strokeBorder(painter, layout.borderWidth, white(0.75));
}

} // namespace

LogoMark::LogoMark(qreal size, QWidget* parent) : QWidget(parent), m_size(size)
{
    setFixedSize(sizeHint());
}

QSize LogoMark::sizeHint() const
{
    // A non-finite or non-positive size gives an empty widget; otherwise the side is rounded up.
    const int side = std::isfinite(m_size) && m_size > 0 ? int(std::ceil(m_size)) : 0;
    return QSize(side, side);
}

LogoMark::Layout LogoMark::layout(qreal s)
{
    Layout result;
    // Fractions of the side: at 100 the wave fills (14.5, 17) with size 71 by 62.
    result.waveRect = QRectF(0.145 * s, 0.17 * s, 0.71 * s, 0.62 * s);
    result.wavePoints = BrandGeometry::points(result.waveRect, true);
    // Never thinner than 1.3: a side of 20 would give 1.04.
    result.lineWidth = std::max(0.052 * s, 1.3);
    result.showsScale = s >= scaleThreshold;
    if (result.showsScale) {
        const qreal tickWidth = std::max(0.013 * s, 0.8);
        const qreal tickHeight = 0.052 * s;
        // One tick under each wave point, centred on its x, at 0.885 of the side down.
        for (const QPointF& point : result.wavePoints)
            result.ticks.append(
                QRectF(point.x() - tickWidth / 2, 0.885 * s - tickHeight / 2, tickWidth, tickHeight));
    }
    const qreal dotDiameter = 0.135 * s;
    // Relies on the wave having more points than accentIndex; the dot is centred on that point.
    const QPointF dotCentre = result.wavePoints[accentIndex];
    result.dot =
        QRectF(dotCentre.x() - dotDiameter / 2, dotCentre.y() - dotDiameter / 2, dotDiameter, dotDiameter);
    // The border never goes below 0.5, keeping it visible on small logos.
    result.borderWidth = std::max(0.012 * s, 0.5);
    return result;
}

void LogoMark::paint(QPainter& painter, qreal s)
{
    // A non-finite or non-positive side paints nothing.
    if (!std::isfinite(s) || s <= 0)
        return;
    const Layout parts = layout(s);
    // save and restore keep the hint and pens from reaching the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    paintPlate(painter, s);
    if (parts.showsScale)
        paintScale(painter, parts);
    paintWave(painter, parts, s);
    paintDot(painter, parts, s);
    // The plate's rim is drawn last, over every other layer.
    RoundedShape::continuous(QRectF(0, 0, s, s), plateRadiusFactor * s)
        .strokeBorder(painter, parts.borderWidth, white(0.18));
    painter.restore();
}

void LogoMark::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Drawn at the widget's top-left corner, at the size fixed in the constructor.
    paint(painter, m_size);
}
