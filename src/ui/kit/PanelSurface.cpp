// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelSurface.h"

#include "Palette.h"
#include "RoundedShape.h"

#include <QPainter>

void PanelSurface::paintBehind(QPainter& painter, const QRectF& rect, qreal radius, const Palette& palette)
{
    // save and restore keep the antialiasing hint from reaching the caller's painting of the
    // content that follows.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    RoundedShape::continuous(rect, radius).fill(painter, palette.surface);
    painter.restore();
}

void PanelSurface::paintOver(QPainter& painter, const QRectF& rect, qreal radius, const Palette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The border is drawn over the content, since the caller paints it last, so children never
    // cover the edge.
    RoundedShape::continuous(rect, radius).strokeBorder(painter, 1.0, palette.stroke);
    painter.restore();
}
