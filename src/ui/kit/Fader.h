// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The horizontal value fader (application volume, device volume, equaliser headroom). It fills the
// width it is given; a press or drag puts the thumb's centre under the pointer. It takes the focus
// from Tab and from a click, so a fader just dragged goes on with the keys: the arrow keys move it by
// its key step, Page Up and Page Down by its page step, Home and End to the ends. One notch of a
// mouse wheel over it moves it by the key step, a touchpad's pixels by `step` of a quarter of the
// range each (through the ScrollRouter, so the wheel never scrolls the list around it, even while
// the fader is disabled). QWidget::setEnabled switches editing on and off.
//
// The value lives with the owner and is reached through a FloatBinding: the fader reads it when it
// paints and writes edits through it, then repaints itself. When the value changes elsewhere the
// owner calls update().

#include "DragLook.h"
#include "FloatBinding.h"
#include "FocusRing.h"
#include "Palette.h"
#include "ScrollRouter.h"

#include <QWidget>

#include <functional>

class Fader : public QWidget {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    // `accent` is the role the fill is drawn in, read at paint time like every colour of the kit.
    Fader(FloatBinding value, float lowerBound, float upperBound, Role accent, float step, qreal height,
          QWidget* parent = nullptr);

    void setRange(float lowerBound, float upperBound);
    void setAccent(Role accent);
    Role accent() const { return m_accent; }
    void setStep(float step) { m_step = step; }
    // What an arrow key (and a wheel notch) and Page Up or Down move the value by; a hundredth and a
    // tenth of the range until set.
    void setKeySteps(float arrowStep, float pageStep);
    float arrowStep() const;
    float pageStep() const;
    // Called with true when a drag starts and false when it ends.
    void setOnEditingChanged(std::function<void(bool)> callback) { m_onEditingChanged = std::move(callback); }

    bool isDragging() const { return m_dragging; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void claimWheel();
    void releaseWheel();
    void wheel(const ScrollRouter::Delta& delta);
    void setValueClamped(float value);
    void dragTo(qreal x);
    void endDrag();
    void setDragging(bool dragging);

    FloatBinding m_value;
    float m_lower;
    float m_upper;
    Role m_accent;
    float m_step;
    float m_arrowStep = 0.0f;
    float m_pageStep = 0.0f;
    std::function<void(bool)> m_onEditingChanged;
    bool m_dragging = false;
    bool m_claimsWheel = false;
    // Drives the thumb's scale and shadow.
    DragLook m_dragLook;
    FocusRing m_focusRing;
};
