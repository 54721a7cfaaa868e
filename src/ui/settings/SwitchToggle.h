// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small on/off switch: a capsule track, accent-filled when on, with a round knob. It is a
// checkable button; its owner binds it to a setting. Tab reaches it and Space, Return or Enter
// flip it, with the focus ring round the track.

#include "ui/kit/FocusRing.h"

#include <QAbstractButton>

class SwitchToggle : public QAbstractButton {
    Q_OBJECT
public:
    explicit SwitchToggle(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FocusRing m_focusRing;
};
