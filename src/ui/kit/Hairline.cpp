// SPDX-License-Identifier: GPL-3.0-or-later
#include "Hairline.h"

#include "Palette.h"

#include <QPainter>

Hairline::Hairline(QWidget* parent) : QWidget(parent)
{
    // One pixel tall and stretching across the layout's width.
    setFixedHeight(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Hairline::paintEvent(QPaintEvent*)
{
    // The stroke colour is translucent, so the line tints whatever lies under it.
    QPainter(this).fillRect(rect(), Palette::of(this).stroke);
}
