// SPDX-License-Identifier: GPL-3.0-or-later
#include "BackdropScrollArea.h"

BackdropScrollArea::BackdropScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setWidget(content);
    // The scroll area gives its widget a filled background; the content shows the backdrop.
    content->setAutoFillBackground(false);
}
