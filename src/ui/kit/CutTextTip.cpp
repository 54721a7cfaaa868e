// SPDX-License-Identifier: GPL-3.0-or-later
#include "CutTextTip.h"

#include <QEvent>
#include <QHelpEvent>
#include <QString>
#include <QToolTip>
#include <QWidget>

bool CutTextTip::answer(QWidget& control, QEvent* event, const QString& text, bool isCut)
{
    // Passes on anything but a tooltip request for cut, non-empty text on a control that has no
    // tooltip of its own.
    if (event->type() != QEvent::ToolTip || !isCut || text.isEmpty() || !control.toolTip().isEmpty())
        return false;
    // The cast holds because tooltip requests arrive as QHelpEvent; the tip shows at the pointer's
    // global position.
    QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, &control);
    return true;
}
