// SPDX-License-Identifier: GPL-3.0-or-later
#include "SymbolView.h"

#include "ui/kit/Symbols.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

SymbolView::SymbolView(QString systemName, qreal size, Role role, QWidget* parent)
    : QWidget(parent), m_systemName(std::move(systemName)), m_size(size), m_role(role)
{
    // For example, a size of 13.5 gives a fixed 14 by 14 widget.
    setFixedSize(sizeHint());
}

void SymbolView::setSystemName(const QString& systemName)
{
    if (systemName == m_systemName)
        return;
    m_systemName = systemName;
    update();
}

void SymbolView::setRole(Role role)
{
    if (role == m_role)
        return;
    m_role = role;
    update();
}

void SymbolView::setOpacity(qreal opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QSize SymbolView::sizeHint() const
{
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void SymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    const int side = int(std::ceil(m_size));
    // The role is a pointer to a member of the current palette, read at each paint, so a theme
    // change shows on the next repaint. The glyph is centred.
    const QPixmap glyph = Symbols::pixmap(m_systemName, side, Palette::of(this).*m_role, devicePixelRatioF());
    painter.drawPixmap(QPointF((width() - side) / 2.0, (height() - side) / 2.0), glyph);
}

void SymbolView::mousePressEvent(QMouseEvent* event)
{
    // The press is accepted only with a tap action and the left button. Otherwise it is ignored
    // and passes to the parent.
    if (m_tap && event->button() == Qt::LeftButton)
        event->accept();
    else
        event->ignore();
}

void SymbolView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tap || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The action runs only on release inside the widget, so dragging off before release cancels
    // it.
    if (rect().contains(event->position().toPoint()))
        m_tap();
}
