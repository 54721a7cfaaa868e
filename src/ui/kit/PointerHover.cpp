// SPDX-License-Identifier: GPL-3.0-or-later
#include "PointerHover.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QList>

namespace {

// The hovers waiting for the next read of the pointer.
QList<QPointer<PointerHover>>& pending()
{
    static QList<QPointer<PointerHover>> hovers;
    return hovers;
}

// The widget under the pointer now, so that a window over ours (a menu, another program's window)
// takes the hover as it takes the clicks.
const QWidget* widgetUnderPointer()
{
    return QApplication::widgetAt(QCursor::pos());
}

// Hands every move of a shown widget to the hovers within it. A widget that moves takes along
// what it holds without those parts moving in it: a list's contents scrolling under a still
// pointer, a row sliding into place. One watcher serves the whole application, since the widget
// that moves is any ancestor of a hover and ancestors change as widgets are put into layouts.
class MoveWatcher : public QObject {
public:
    using QObject::QObject;

    static void ensure()
    {
        static QPointer<MoveWatcher> watcher;
        if (!watcher && qApp) {
            watcher = new MoveWatcher(qApp);
            qApp->installEventFilter(watcher);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Move && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->isVisible())
                PointerHover::readPointerSoonWithin(*widget);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

PointerHover::PointerHover(QWidget& widget, std::function<void(bool)> changed)
    : QObject(&widget), m_widget(widget), m_changed(std::move(changed))
{
    widget.installEventFilter(this);
    MoveWatcher::ensure();
}

void PointerHover::readPointer()
{
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    showPointerAt(m_widget.isVisible() ? widgetUnderPointer() : nullptr);
}

void PointerHover::showPointerAt(const QWidget* under)
{
    setHovering(m_widget.isVisible() && under && (under == &m_widget || m_widget.isAncestorOf(under)));
}

void PointerHover::readPointerSoonWithin(QWidget& root)
{
    for (PointerHover* hover : root.findChildren<PointerHover*>())
        hover->readPointerSoon();
}

void PointerHover::readPointerSoon()
{
    QList<QPointer<PointerHover>>& hovers = pending();
    if (hovers.isEmpty())
        QMetaObject::invokeMethod(qApp, &PointerHover::readPendingPointers, Qt::QueuedConnection);
    if (!hovers.contains(this))
        hovers.append(this);
}

void PointerHover::readPendingPointers()
{
    const QList<QPointer<PointerHover>> hovers = std::exchange(pending(), {});
    if (QGuiApplication::mouseButtons() != Qt::NoButton)
        return;
    const QWidget* under = nullptr;
    bool read = false;
    for (const QPointer<PointerHover>& hover : hovers) {
        if (!hover || !hover->m_widget.isVisible()) {
            if (hover)
                hover->setHovering(false);
            continue;
        }
        if (!read) {
            under = widgetUnderPointer();
            read = true;
        }
        hover->showPointerAt(under);
    }
}

void PointerHover::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_changed(hovering);
}

bool PointerHover::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_widget) {
        switch (event->type()) {
        case QEvent::Enter:
            setHovering(true);
            break;
        case QEvent::Leave:
        case QEvent::Hide:
            setHovering(false);
            break;
        case QEvent::Show:
            // A window's children are shown before the window itself: the pointer is read once
            // the window is there to be found under it.
            readPointerSoon();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}
