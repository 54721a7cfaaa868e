// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A page of the settings window: its content scrolls up and down, never sideways, with the kit's
// scroll bar, over the window's own backdrop. The page sets its content with setWidget.

#include <QScrollArea>

class SettingsPage : public QScrollArea {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);
};
