// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text drawn cut shows whole as a tooltip. A control that cuts a text (a label, a title in a pill)
// answers the tooltip request with the whole text while it is cut; a tooltip the owner set on the
// control speaks instead, and a text that fits asks for none.

class QEvent;
class QString;
class QWidget;

class CutTextTip {
public:
    // Call from the control's event(): true when `event` was a tooltip request that this answered
    // with `text` (the control then returns true), false for anything the control passes on.
    static bool answer(QWidget& control, QEvent* event, const QString& text, bool isCut);
};
