// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Gives the scroll wheel to the control under the pointer. A control that takes the wheel calls
// beginHover with its handler while the pointer is over it and clears the handler when the pointer
// leaves; while a handler is set, every wheel event of the application goes to it and to no widget,
// so a scrolling list around the control stays put. Without a handler, wheel events pass untouched.
//
// What the handler gets says which kind of device turned: a touchpad (or any device that reports
// pixels) gives a vertical distance in pixels, which a control follows finely; a mouse wheel gives
// notches (a fraction of one from a wheel with finer detents), each of which a control moves by one
// step of its keyboard's arrow keys. Positive means scrolling up, which the controls read as an
// increase. Main thread only.

#include <QObject>

#include <functional>

class ScrollRouter : public QObject {
    Q_OBJECT
public:
    // Exactly one of the two is non-zero for a wheel event that moves vertically.
    struct Delta {
        double pixels = 0.0;
        double notches = 0.0;
    };
    using Handler = std::function<void(const Delta& delta)>;

    static ScrollRouter& shared();

    // Makes `handler` the current one and installs the application-wide event filter the first time.
    void beginHover(Handler handler);
    // The same for a control that may be deleted while under the pointer, and so never see its
    // leave event: the first wheel event after that clears the handler (and is swallowed) instead
    // of every later wheel event of the application going to a control that is gone.
    void beginHover(const QObject* control, Handler handler);

    const Handler& handler() const { return m_handler; }
    void setHandler(Handler handler) { m_handler = std::move(handler); }
    bool isMonitoring() const { return m_monitoring; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ScrollRouter() = default;

    Handler m_handler;
    bool m_monitoring = false;
};
