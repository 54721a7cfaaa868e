// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A frameless scroll area that shows the backdrop behind it through itself and its content, with
// no scroll bars of its own: the device strip's band and the panel's list scroll by the wheel and
// by focus, over the panel's painted background.

#include <QScrollArea>

class BackdropScrollArea : public QScrollArea {
    Q_OBJECT
public:
    // Takes the content, which keeps the size the area gives it.
    explicit BackdropScrollArea(QWidget* content, QWidget* parent = nullptr);
};
