// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The small "2×" chip of an application row: shows the boost and cycles it 1×, 2×, 3×, 4×, 1× on
// each click. The owner does the engine call; the chip only paints the value it is given.

#include "audio/engine/AppAudioState.h"
#include "ui/kit/FocusRing.h"

#include <QAbstractButton>

#include <optional>

class BoostChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit BoostChip(QWidget* parent = nullptr);

    // The boost shown: above 1 it is drawn in the warm look.
    void setBoost(float boost);
    float boost() const { return m_boost; }

    // "1×" … "4×": the whole part of a boost above 1, else 1.
    static QString label(float boost);
    // The boost a click asks for: 1 after 4 or more, else one more; 2 when nothing is stored.
    static float nextBoost(const AppAudioState& state);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    float m_boost = 1.0f;
    FocusRing m_focusRing;
};
