// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small filled circle in a palette role: the footer's activity dot, a card's default mark.

#include "Palette.h"

#include <QWidget>

class StatusDot : public QWidget {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    StatusDot(qreal diameter, Role role, QWidget* parent = nullptr);

    Role role() const { return m_role; }
    void setRole(Role role);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_diameter;
    Role m_role;
};
