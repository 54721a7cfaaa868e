// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A soft shadow under a shape: the shape's silhouette in the shadow colour, blurred by a Gaussian
// of the given blur radius and moved by an offset. Drawn before the shape itself.

#include <QColor>
#include <QPointF>

class QPainter;
class QPainterPath;

class DropShadow {
public:
    DropShadow() = delete;

    static void paint(QPainter& painter, const QPainterPath& shape, const QColor& colour, qreal blurRadius,
                      QPointF offset);
};
