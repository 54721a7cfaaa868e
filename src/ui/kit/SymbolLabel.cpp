// SPDX-License-Identifier: GPL-3.0-or-later
#include "SymbolLabel.h"

#include "Symbols.h"

#include <QPainter>

SymbolLabel::SymbolLabel(const QString& systemName, int glyphSize, Role role, QSize frame, QWidget* parent)
    : QWidget(parent), m_systemName(systemName), m_glyphSize(glyphSize), m_role(role)
{
    setFixedSize(frame);
}

void SymbolLabel::setSymbol(const QString& systemName)
{
    m_systemName = systemName;
    update();
}

void SymbolLabel::setRole(Role role)
{
    m_role = role;
    update();
}

QColor SymbolLabel::glyphColor() const
{
    return Palette::of(this).*m_role;
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QImage glyph =
        Symbols::image(m_systemName, m_glyphSize, glyphColor(), painter.device()->devicePixelRatioF());
    if (glyph.isNull())
        return;
    painter.drawImage(QPointF((width() - m_glyphSize) / 2.0, (height() - m_glyphSize) / 2.0), glyph);
}
