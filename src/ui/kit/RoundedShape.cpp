// SPDX-License-Identifier: GPL-3.0-or-later
#include "RoundedShape.h"

#include <QBrush>
#include <QColor>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <array>

namespace {

// The continuous corner as three cubic segments, in multiples of the radius measured from the
// corner along its two edges. The curve starts 1.5287·r from the corner, so its curvature rises
// gradually instead of jumping as a circular arc's does.
constexpr qreal extent = 1.52866483;
struct CornerSegment {
    QPointF control1, control2, end;
};
constexpr std::array<CornerSegment, 3> cornerSegments{{
    {{1.08849323, 0.0}, {0.86840689, 0.0}, {0.63149399, 0.07491100}},
    {{0.37282392, 0.16906013}, {0.16906013, 0.37282392}, {0.07491176, 0.63149399}},
    {{0.0, 0.86840689}, {0.0, 1.08849323}, {0.0, extent}},
}};

// Adds one corner: `corner` is the rectangle's corner point, `along` the unit direction of the edge
// the path arrives on (pointing back away from the corner) and `next` that of the edge it leaves on.
void addContinuousCorner(QPainterPath& path, QPointF corner, QPointF along, QPointF next, qreal r)
{
    const auto at = [&](QPointF p) { return corner + along * (p.x() * r) + next * (p.y() * r); };
    path.lineTo(at({extent, 0.0}));
    for (const CornerSegment& s : cornerSegments)
        path.cubicTo(at(s.control1), at(s.control2), at(s.end));
}

QPainterPath continuousPath(const QRectF& rect, qreal radius)
{
    QPainterPath path;
    const qreal half = std::min(rect.width(), rect.height()) / 2.0;
    const qreal r = std::clamp(radius, 0.0, half);
    if (r <= 0.0) {
        path.addRect(rect);
        return path;
    }
    if (r * extent > half) {
        // Too small for the smooth corner to fit: the nearest shape that does is a circular one.
        path.addRoundedRect(rect, r, r);
        return path;
    }
    const QPointF left(-1, 0), right(1, 0), up(0, -1), down(0, 1);
    path.moveTo(rect.left() + extent * r, rect.top());
    addContinuousCorner(path, rect.topRight(), left, down, r);
    addContinuousCorner(path, rect.bottomRight(), up, left, r);
    addContinuousCorner(path, rect.bottomLeft(), right, up, r);
    addContinuousCorner(path, rect.topLeft(), down, right, r);
    path.closeSubpath();
    return path;
}

} // namespace

RoundedShape RoundedShape::continuous(const QRectF& rect, qreal radius)
{
    return RoundedShape(Kind::Continuous, rect, radius);
}

RoundedShape RoundedShape::capsule(const QRectF& rect)
{
    return RoundedShape(Kind::Capsule, rect, 0.0);
}

QPainterPath RoundedShape::path() const
{
    if (m_rect.width() <= 0.0 || m_rect.height() <= 0.0)
        return {};
    if (m_kind == Kind::Capsule) {
        QPainterPath path;
        const qreal r = std::min(m_rect.width(), m_rect.height()) / 2.0;
        path.addRoundedRect(m_rect, r, r);
        return path;
    }
    return continuousPath(m_rect, m_radius);
}

RoundedShape RoundedShape::inset(qreal amount) const
{
    return RoundedShape(m_kind, m_rect.adjusted(amount, amount, -amount, -amount),
                        std::max(m_radius - amount, 0.0));
}

void RoundedShape::fill(QPainter& painter, const QBrush& brush) const
{
    painter.fillPath(path(), brush);
}

void RoundedShape::strokeBorder(QPainter& painter, qreal width, const QColor& colour) const
{
    QPen pen(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10.0);
    painter.strokePath(inset(width / 2.0).path(), pen);
}
