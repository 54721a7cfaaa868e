// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The raised thumb both faders share: a continuous-corner rectangle with a top-to-bottom gradient
// from textPrimary to textSecondary, a thin dark border inside its outline and a drop shadow.

#include <QPointF>
#include <QRectF>

class QPainter;
struct Palette;

struct FaderThumb {
    QRectF rect;
    qreal cornerRadius;
    qreal borderOpacity;
    qreal shadowBlur;
    QPointF shadowOffset;
    // Scale about the thumb's centre.
    qreal scale = 1.0;

    void paint(QPainter& painter, const Palette& palette) const;
};
