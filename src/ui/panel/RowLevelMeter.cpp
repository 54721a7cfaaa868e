// SPDX-License-Identifier: GPL-3.0-or-later
#include "RowLevelMeter.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

constexpr qreal fadedOpacity = 0.3;

} // namespace

RowLevelMeter::RowLevelMeter(std::function<QColor()> backdrop, QWidget* parent)
    : LevelMeter(StereoLevel{}, 3, 26, 14, parent), m_backdrop(std::move(backdrop))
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

void RowLevelMeter::paintEvent(QPaintEvent* event)
{
    const QColor backdrop = m_backdrop();
    QPainter(this).fillRect(rect(), backdrop);
    LevelMeter::paintEvent(event);
    if (m_faded) {
        // The row's fill is opaque, so covering the meter with it at 0.7 leaves the meter at 0.3.
        QPainter painter(this);
        painter.setOpacity(1.0 - fadedOpacity);
        painter.fillRect(rect(), backdrop);
    }
}
