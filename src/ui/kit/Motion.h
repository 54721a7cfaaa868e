// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The kit's animation timing: value changes ease out over 0.12 s, meter segments fade linearly
// over 0.06 s.

#include <QEasingCurve>

class Motion {
public:
    Motion() = delete;

    static constexpr int valueMilliseconds = 120;
    static constexpr int meterMilliseconds = 60;

    // The standard ease-out timing curve, a cubic Bézier through (0, 0), (0.58, 1).
    static QEasingCurve easeOut();
    // The standard ease-in-out timing curve, a cubic Bézier through (0.42, 0), (0.58, 1).
    static QEasingCurve easeInOut();
};
