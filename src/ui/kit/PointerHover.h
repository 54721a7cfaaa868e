// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A widget's hover that always matches the pointer. Qt tells a widget when the pointer enters and
// leaves it, but not when the window hides under a still pointer, nor when the widget moves away
// from under it, nor where the pointer already is when the window shows; a hover look set on enter
// and cleared on leave therefore sticks. This follows all of them: on while the pointer is over
// the widget, off when it leaves or the widget hides, read from the pointer's position when the
// widget shows or when it or anything holding it moves (a list scrolled under a still pointer).
// While a button is held the widget that took the press keeps the pointer (Qt sends its leave
// after the release), so nothing is read then.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

class PointerHover : public QObject {
    Q_OBJECT
public:
    // `changed` is called with the new state whenever it changes; the widget owns this object.
    PointerHover(QWidget& widget, std::function<void(bool hovering)> changed);

    bool isHovering() const { return m_hovering; }
    // Reads the pointer's position now.
    void readPointer();
    // Reads it for every hover below `root` (root's own included) once control is back in the
    // event loop: everything in a moved row. One read of the pointer serves every hover asking in
    // the same turn (a window full of them showing at once).
    static void readPointerSoonWithin(QWidget& root);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readPointerSoon();
    void showPointerAt(const QWidget* under);
    static void readPendingPointers();
    void setHovering(bool hovering);

    QWidget& m_widget;
    std::function<void(bool)> m_changed;
    bool m_hovering = false;
};
