// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The right edge of the device strip, fading what lies under it into the panel's backdrop: the
// backdrop is painted over the band with an opacity rising from clear at the left to full at the
// right. It takes no pointer events.

#include <QWidget>

class StripFade : public QWidget {
    Q_OBJECT
public:
    explicit StripFade(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
