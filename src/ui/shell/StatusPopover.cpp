// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusPopover.h"

#include "ui/kit/FocusOrder.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/ThemedRoot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

StatusPopover::StatusPopover(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    if (m_kind == Kind::popup) {
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        // Qt hands an outside press on only when it could grab the pointer for the popup, which a
        // desktop without a window manager refuses; the popup does it itself, always, and once.
        setAttribute(Qt::WA_NoMouseReplay);
    } else {
        setWindowFlags(Qt::Window);
        setWindowTitle(QStringLiteral("Quillmere"));
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void StatusPopover::setRoot(ThemedRoot* root)
{
    if (root == m_root)
        return;
    if (m_root) {
        m_root->hide();
        layout()->removeWidget(m_root);
        m_root->deleteLater();
    }
    m_root = root;
    if (m_root)
        layout()->addWidget(m_root);
}

void StatusPopover::setContentSize(QSize size)
{
    setFixedSize(size);
}

QRect StatusPopover::placement(QSize size, const QRect& anchor, const QRect& available)
{
    const bool below = anchor.center().y() < available.center().y();
    const int gap = anchorGap;
    QRect frame(QPoint(0, 0), size);
    frame.moveLeft(anchor.center().x() - size.width() / 2);
    if (below) {
        frame.moveTop(anchor.bottom() + 1 + gap);
    } else {
        frame.moveBottom(anchor.top() - 1 - gap);
    }
    // Kept inside the available area; a popup larger than the area keeps its top-left corner in.
    frame.moveLeft(std::max(available.left(), std::min(frame.left(), available.right() + 1 - size.width())));
    frame.moveTop(std::max(available.top(), std::min(frame.top(), available.bottom() + 1 - size.height())));
    return frame;
}

void StatusPopover::mousePressEvent(QMouseEvent* event)
{
    if (m_kind == Kind::popup && !rect().contains(event->position().toPoint())) {
        Q_EMIT closedByOutsideClick(event->timestamp());
        QWidget::mousePressEvent(event);
        if (!isVisible())
            handOnOutsidePress(*event);
        return;
    }
    QWidget::mousePressEvent(event);
}

void StatusPopover::handOnOutsidePress(const QMouseEvent& press)
{
    const QPoint global = press.globalPosition().toPoint();
    QWidget* target = QApplication::widgetAt(global);
    if (!target || target->window() == this)
        return;
    QWidget* window = target->window();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != window)
        return;
    QWindow* handle = window->windowHandle();
    if (!handle)
        return;
    if (!window->isActiveWindow()) {
        window->activateWindow();
        window->raise();
    }
    // Sent to the window, which finds the widget under the pointer as for any press, at once: the
    // release of a quick click may already wait in the queue, and must find the press delivered.
    // The press keeps its timestamp: the owner tells it apart from a new click by that.
    const QPointF local = handle->mapFromGlobal(press.globalPosition());
    QMouseEvent replay(QEvent::MouseButtonPress, local, local, press.globalPosition(), press.button(),
                       press.buttons(), press.modifiers(), press.pointingDevice());
    replay.setTimestamp(press.timestamp());
    QCoreApplication::sendEvent(handle, &replay);
}

void StatusPopover::keyPressEvent(QKeyEvent* event)
{
    if (m_kind == Kind::popup && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StatusPopover::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
}

bool StatusPopover::focusNextPrevChild(bool next)
{
    return FocusOrder::moveFocus(this, next);
}

void StatusPopover::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_kind != Kind::popup)
        return;
    // A mask cuts the corners whether or not a compositor would draw translucency.
    const QPainterPath outline = RoundedShape::continuous(QRectF(rect()), cornerRadius).path();
    setMask(QRegion(outline.toFillPolygon().toPolygon()));
}
