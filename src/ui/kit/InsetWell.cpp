// SPDX-License-Identifier: GPL-3.0-or-later
#include "InsetWell.h"

#include "Palette.h"
#include "PanelSurface.h"
#include "RoundedShape.h"

#include <QPainter>

// The well's fill is the deeper canvas colour; save and restore keep the antialiasing hint from
// reaching the caller's later drawing.
void InsetWell::paintBehind(QPainter& painter, const QRectF& rect, qreal radius, const Palette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    RoundedShape::continuous(rect, radius).fill(painter, palette.canvasDeep);
    painter.restore();
}

// Meant for after the well's content is drawn; the whole overlay comes from PanelSurface with the
// same rectangle and radius.
void InsetWell::paintOver(QPainter& painter, const QRectF& rect, qreal radius, const Palette& palette)
{
    // The two surfaces differ only in their fill.
    PanelSurface::paintOver(painter, rect, radius, palette);
}
