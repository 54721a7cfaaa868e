// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A plain container that wears the panel-surface look: the settings pages' groups, device rows
// and text cards.

#include <QWidget>

class SurfacePanel : public QWidget {
    Q_OBJECT
public:
    explicit SurfacePanel(qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
};
