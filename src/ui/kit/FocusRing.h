// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where the keyboard focus is, drawn by the control that holds it: a ring in the accent just inside
// the control's outline, with a thin line of the deep canvas inside the ring so that it also shows
// on an accent fill. The ring shows while the control has the focus and the user works with the
// keyboard: the focus came by Tab or Shift+Tab, or a key reached the control since it came. A
// control that took the focus from a click (a fader after a drag) shows it from its first key on,
// and a click hides it again.
//
// A button that carries a ring takes Return and Enter as it takes Space: they click it.
//
// The ring watches its control's events; the control calls paint() last in its paintEvent.

#include <QObject>

class QPainter;
class QWidget;
class RoundedShape;
struct Palette;

class FocusRing : public QObject {
public:
    explicit FocusRing(QWidget* control);

    bool isShown() const;
    // The control whose ring shows now, if any: the keyboard's focus, where the user works with it.
    static QWidget* shownControl();
    // Draws the ring inside `outline` when it is shown.
    void paint(QPainter& painter, const RoundedShape& outline) const;
    // The ring itself, for a control that draws it around a part of itself.
    static void paintRing(QPainter& painter, const RoundedShape& outline, const Palette& palette);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFromKeyboard(bool fromKeyboard);

    QWidget* m_control;
    bool m_fromKeyboard = false;
};
