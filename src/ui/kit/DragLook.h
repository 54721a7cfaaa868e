// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How far a fader's thumb looks picked up: 0 at rest, 1 while dragging, eased between the two over
// the kit's value time. Every step repaints the control it belongs to.

#include <QVariantAnimation>

class QWidget;

class DragLook {
public:
    explicit DragLook(QWidget* control);

    qreal value() const { return m_value; }
    // Eases from wherever the look stands now, so a drag ended half way turns back smoothly.
    void animateTo(bool dragging);

private:
    qreal m_value = 0.0;
    QVariantAnimation m_animation;
};
