// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A one-point horizontal divider in the palette's stroke.

#include <QWidget>

class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};
