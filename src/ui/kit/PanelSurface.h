// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The look of the settings pages' panels: a continuous-corner rectangle filled with the palette's
// surface, behind the content, and a 1-pixel stroke border inside its outline, over the content.
// A widget that wears it calls paintBehind first in its paintEvent and paintOver last; it adds no
// margin and no shadow.

#include <QRectF>

class QPainter;
struct Palette;

class PanelSurface {
public:
    PanelSurface() = delete;

    static void paintBehind(QPainter& painter, const QRectF& rect, qreal radius, const Palette& palette);
    static void paintOver(QPainter& painter, const QRectF& rect, qreal radius, const Palette& palette);
};
