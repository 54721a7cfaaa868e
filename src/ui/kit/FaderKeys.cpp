// SPDX-License-Identifier: GPL-3.0-or-later
#include "FaderKeys.h"

#include <Qt>

std::optional<float> faderValueForKey(int key, float value, const FaderKeySteps& steps)
{
    // Right and Up raise the value, Left and Down lower it.
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Up:
        // Results are not clamped: 0.995 plus an arrow step of 0.01 gives 1.005, and the caller
        // bounds it.
        return value + steps.arrow;
    case Qt::Key_Left:
    case Qt::Key_Down:
        return value - steps.arrow;
    case Qt::Key_PageUp:
        return value + steps.page;
    case Qt::Key_PageDown:
        return value - steps.page;
    case Qt::Key_Home:
        return steps.lowest;
    case Qt::Key_End:
        return steps.highest;
    default:
        return std::nullopt;
    }
}
