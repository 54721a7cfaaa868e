// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two rounded shapes the kit draws: a rectangle with continuous (squircle-style) corners and
// a capsule. Like an insettable shape, it can be inset (the corner radius shrinking with it), which
// is how a border is drawn wholly inside the outline.

#include <QPainterPath>
#include <QRectF>

class QBrush;
class QColor;
class QPainter;

class RoundedShape {
public:
    // A rectangle whose corners of `radius` blend into the edges with continuous curvature.
    static RoundedShape continuous(const QRectF& rect, qreal radius);
    // Fully rounded ends along the shorter side.
    static RoundedShape capsule(const QRectF& rect);

    const QRectF& rect() const { return m_rect; }
    QPainterPath path() const;
    RoundedShape inset(qreal amount) const;

    void fill(QPainter& painter, const QBrush& brush) const;
    // A border of `width` drawn inside the outline (the outline inset by half the width).
    void strokeBorder(QPainter& painter, qreal width, const QColor& colour) const;

private:
    enum class Kind { Continuous, Capsule };
    RoundedShape(Kind kind, const QRectF& rect, qreal radius) : m_kind(kind), m_rect(rect), m_radius(radius)
    {
    }

    Kind m_kind;
    QRectF m_rect;
    qreal m_radius;
};
