// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsPage.h"

#include "ui/kit/ScrollBarStyle.h"

#include <QScrollBar>

SettingsPage::SettingsPage(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    // The content is sized to the viewport, so its width always matches the page and nothing is
    // left to scroll sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBarStyle::apply(*verticalScrollBar());
    viewport()->setAutoFillBackground(false);
}
