// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelBackground.h"

#include "Palette.h"

#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>

// The panel's own backdrop is painted in full by paintEvent, which always covers its whole rect.
PanelBackground::PanelBackground(QWidget* parent) : QWidget(parent)
{
    // Qt is told the paint event covers every pixel, so it skips clearing to the parent's
    // background first. paint keeps that true by filling the whole rect with the canvas before
    // laying the translucent wash on it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PanelBackground::paint(QPainter& painter, const QRectF& panelRect, const Palette& palette)
{
    painter.fillRect(panelRect, palette.canvas);
    QLinearGradient wash(panelRect.topLeft(), panelRect.bottomRight());
    wash.setColorAt(0.0, Palette::withOpacity(palette.accent, 0.05));
    wash.setColorAt(0.5, Qt::transparent);
    wash.setColorAt(1.0, Palette::withOpacity(palette.warm, 0.03));
    painter.fillRect(panelRect, wash);
}

void PanelBackground::paintUnder(QWidget& widget, QPainter& painter, const QRectF& area)
{
    const Palette& palette = Palette::of(&widget);
    for (QWidget* ancestor = widget.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto* background = qobject_cast<PanelBackground*>(ancestor)) {
            // This is the widget's origin in the background's coordinates. Moving the background's
            // rect by its negative lines the gradient up with the panel's own. For example, a
            // widget at (20,10) paints the rect (-20,-10,400,300) of a 400×300 panel, so its piece
            // matches what surrounds it.
            const QPoint offset = widget.mapTo(background, QPoint(0, 0));
            painter.save();
            // Intersecting, rather than replacing, keeps any clip the caller already set.
            painter.setClipRect(area, Qt::IntersectClip);
            paint(painter, QRectF(background->rect()).translated(-offset), palette);
            painter.restore();
            return;
        }
    }
    // The fallback is the plain canvas, with no wash.
    painter.fillRect(area, palette.canvas);
}

void PanelBackground::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // Only the damaged region is repainted.
    painter.setClipRegion(event->region());
    paint(painter, QRectF(rect()), Palette::of(this));
}
