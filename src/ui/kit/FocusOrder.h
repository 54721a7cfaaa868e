// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The order in which Tab and Shift+Tab visit a window's controls: the order a reader takes them in,
// whatever order they were made in. Within each container its parts are read line by line, top to
// bottom, and along a line from left to right; a container is read whole before the next one (a
// device card's controls before the next card's), and a control that is also a container comes
// before its parts. Rows that were added later or moved stay in place, because the order is read
// from where everything stands now.

#include <QList>

class QWidget;

class FocusOrder {
public:
    // The controls under `root` that Tab stops at, in reading order: shown, enabled, taking the
    // focus from Tab, and not in a window of their own.
    static QList<QWidget*> controls(QWidget* root);
    // The control after (or before) `from`, going round at the ends; from none, the first (or
    // last). Null when there is no control at all.
    static QWidget* next(QWidget* root, QWidget* from, bool forward);
    // Moves the focus there as Tab or Shift+Tab does, scrolling it into view in every scrolling area
    // around it; false when there was nowhere to go.
    static bool moveFocus(QWidget* root, bool forward);
};
