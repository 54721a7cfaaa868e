// SPDX-License-Identifier: GPL-3.0-or-later
#include "StatusPopover.h"

#include "ui/kit/RoundedShape.h"
#include "ui/kit/ThemedRoot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainterPath>
#include <QRegion>
#include <QVBoxLayout>

#include <algorithm>

StatusPopover::StatusPopover(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    if (m_kind == Kind::popup) {
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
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
    const int gap = 4;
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
    if (m_kind == Kind::popup && !rect().contains(event->position().toPoint()))
        Q_EMIT closedByOutsideClick(event->timestamp());
    QWidget::mousePressEvent(event);
}

void StatusPopover::keyPressEvent(QKeyEvent* event)
{
    if (m_kind == Kind::popup && event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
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
