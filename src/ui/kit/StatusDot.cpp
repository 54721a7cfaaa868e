// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusDot.h"

#include <QPainter>

#include <cmath>

StatusDot::StatusDot(qreal diameter, Role role, QWidget* parent)
    : QWidget(parent), m_diameter(diameter), m_role(role)
{
    // The side rounds the diameter up, so a diameter of 7.5 gives an 8 by 8 widget and the circle
    // is never clipped.
    const int side = int(std::ceil(diameter));
    setFixedSize(side, side);
}

void StatusDot::setRole(Role role)
{
    if (role == m_role)
        return;
    m_role = role;
    update();
}

void StatusDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The role points at a Palette member and is read from this widget's palette at each paint, so
    // a scheme change shows on the next repaint.
    painter.setBrush(Palette::of(this).*m_role);
    painter.drawEllipse(
        QRectF((width() - m_diameter) / 2.0, (height() - m_diameter) / 2.0, m_diameter, m_diameter));
}
