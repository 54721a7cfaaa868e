// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowLevelMeter.h"

#include <QPainter>

namespace {

constexpr qreal fadedOpacity = 0.3;

} // namespace

RowLevelMeter::RowLevelMeter(std::function<QColor()> backdrop, QWidget* parent)
    : LevelMeter(0.0f, 0.0f, 3, 26, 14, parent), m_backdrop(std::move(backdrop))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RowLevelMeter::setFaded(bool faded)
{
    if (faded == m_faded)
        return;
    m_faded = faded;
    update();
}

void RowLevelMeter::paintBackdrop(QPainter& painter, const QRect& area)
{
    painter.fillRect(area, m_backdrop());
}

void RowLevelMeter::paintOverlay(QPainter& painter, const QRect& area)
{
    if (!m_faded)
        return;
    // The row's fill is opaque, so covering the meter with it at 0.7 leaves the meter at 0.3.
    painter.setOpacity(1.0 - fadedOpacity);
    painter.fillRect(area, m_backdrop());
}
