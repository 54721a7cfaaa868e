// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The equaliser editor's bypass chip: a small bordered text button, quiet while the equaliser is on
// and drawn in the warm colour while it is bypassed. Clicking it only reports the click; the owner
// switches the equaliser and tells the chip what to show. No hover look.

#include "ui/kit/FocusRing.h"
#include <QAbstractButton>

class BypassChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit BypassChip(QWidget* parent = nullptr);

    bool isBypassed() const { return m_bypassed; }
    void setBypassed(bool bypassed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_bypassed = false;
    FocusRing m_focusRing;
};
