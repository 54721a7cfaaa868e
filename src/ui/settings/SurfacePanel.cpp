// SPDX-License-Identifier: GPL-3.0-or-later
#include "SurfacePanel.h"

#include "ui/kit/Palette.h"
#include "ui/kit/PanelSurface.h"

#include <QPainter>

SurfacePanel::SurfacePanel(qreal radius, QWidget* parent) : QWidget(parent), m_radius(radius) {}

void SurfacePanel::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PanelSurface::paintBehind(painter, QRectF(rect()), m_radius, palette);
    // The children sit inside the padding, so the border drawn now is never covered by them.
    PanelSurface::paintOver(painter, QRectF(rect()), m_radius, palette);
}
