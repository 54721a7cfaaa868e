// SPDX-License-Identifier: GPL-3.0-or-later
#include "MainQueue.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

namespace MainQueue {

void post(std::function<void()> task)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    QMetaObject::invokeMethod(app, std::move(task), Qt::QueuedConnection);
}

void postAfter(std::chrono::milliseconds delay, std::function<void()> task)
{
    // A timer has to be started on the thread it fires on, so hop to the main thread first.
    post([delay, task = std::move(task)]() mutable {
        QTimer::singleShot(delay, QCoreApplication::instance(), std::move(task));
    });
}

} // namespace MainQueue
