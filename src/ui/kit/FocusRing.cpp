// SPDX-License-Identifier: GPL-3.0-or-later
#include "FocusRing.h"

#include "Palette.h"
#include "RoundedShape.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

namespace {

constexpr qreal ringWidth = 2.0;

// At most one control holds the focus, so at most one ring shows.
QPointer<QWidget>& shownRingControl()
{
    // A QPointer turns null if the control is destroyed, so no dangling control is returned.
    static QPointer<QWidget> control;
    return control;
}

} // namespace

QWidget* FocusRing::shownControl()
{
    QWidget* control = shownRingControl();
    // A recorded control that has since lost the focus shows no ring, so null is returned.
    return control && control->hasFocus() ? control : nullptr;
}

FocusRing::FocusRing(QWidget* control) : m_control(control)
{
    // As an event filter the ring sees the control's events before the control's own handlers do.
    control->installEventFilter(this);
}

bool FocusRing::isShown() const
{
    // Both are needed: a keyboard flag left set while unfocused shows nothing.
    return m_fromKeyboard && m_control->hasFocus();
}

void FocusRing::paint(QPainter& painter, const RoundedShape& outline) const
{
    if (isShown())
        paintRing(painter, outline, Palette::of(m_control));
}

void FocusRing::paintRing(QPainter& painter, const RoundedShape& outline, const Palette& palette)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    outline.strokeBorder(painter, ringWidth, palette.accent);
    // A thin dark line on the outline inset by the ring's width, so the ring stands out even on an
    // accent fill.
    outline.inset(ringWidth).strokeBorder(painter, 1.0, Palette::withOpacity(palette.canvasDeep, 0.85));
    painter.restore();
}

void FocusRing::setFromKeyboard(bool fromKeyboard)
{
    // The shared record is written even when the flag does not change, so a control that gets the
    // keyboard focus again takes the record back.
    if (fromKeyboard)
        shownRingControl() = m_control;
    else if (shownRingControl() == m_control)
        shownRingControl() = nullptr;
    // The repaint below happens only when the flag really flips.
    if (fromKeyboard == m_fromKeyboard)
        return;
    m_fromKeyboard = fromKeyboard;
    m_control->update();
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Tab, Shift+Tab and shortcuts show the ring and a click hides it; any other reason keeps
        // the flag as it was.
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
            reason == Qt::ShortcutFocusReason)
            setFromKeyboard(true);
        else if (reason == Qt::MouseFocusReason)
            setFromKeyboard(false);
        // Repaints whatever the reason, because hasFocus, which isShown reads, has just changed.
        m_control->update();
        break;
    }
    case QEvent::FocusOut: {
        // A window that only lost activation gets the focus back as it was.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Losing the focus to another window or a popup keeps the flag, so the ring returns with
        // the focus.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            setFromKeyboard(false);
        m_control->update();
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        setFromKeyboard(false);
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab counts too: going round to the same control (the only one) keeps it focused.
        switch (key->key()) {
        // A modifier key pressed alone does not count as keyboard work.
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_Meta:
            return false;
        default:
            break;
        }
        setFromKeyboard(true);
        auto* button = qobject_cast<QAbstractButton*>(m_control);
        // Only the keypad modifier is ignored, so Enter on the keypad clicks but Ctrl+Return does
        // not.
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            button->click();
            // Returning true consumes the key so the button does not also handle it.
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}
