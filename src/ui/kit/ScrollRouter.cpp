// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScrollRouter.h"

#include <QApplication>
#include <QPointer>
#include <QWheelEvent>

ScrollRouter& ScrollRouter::shared()
{
    // Never destroyed: the filter stays installed until the process ends.
    static ScrollRouter* router = new ScrollRouter;
    return *router;
}

void ScrollRouter::beginHover(Handler handler)
{
    m_handler = std::move(handler);
    if (!m_monitoring && qApp) {
        qApp->installEventFilter(this);
        m_monitoring = true;
    }
}

void ScrollRouter::beginHover(const QObject* control, Handler handler)
{
    beginHover(
        [control = QPointer<const QObject>(control), handler = std::move(handler)](const Delta& delta) {
            if (!control) {
                shared().setHandler(nullptr);
                return;
            }
            handler(delta);
        });
}

bool ScrollRouter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel || !m_handler)
        return QObject::eventFilter(watched, event);
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    Delta delta;
    if (!wheel->pixelDelta().isNull())
        delta.pixels = double(wheel->pixelDelta().y());
    else
        delta.notches = wheel->angleDelta().y() / double(QWheelEvent::DefaultDeltasPerStep);
    // Copied first: the handler may replace itself (a control that hides or moves under the pointer).
    const Handler handler = m_handler;
    handler(delta);
    return true;
}
