// SPDX-License-Identifier: GPL-3.0-or-later
#include "TextButton.h"

#include "ui/kit/RoundedShape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

TextButton::TextButton(Look look, QWidget* parent) : QAbstractButton(parent), m_look(std::move(look))
{
    // The button never takes keyboard focus.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TextButton::setLabel(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The size hint follows the text, so the layout is told.
    updateGeometry();
    update();
}

QSize TextButton::sizeHint() const
{
    const QFontMetricsF metrics(m_look.font);
    const QMargins& p = m_look.padding;
    // The text's advance is rounded up, plus the horizontal padding and one more pixel. The height
    // is the font's line height rounded up, plus the vertical padding.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + p.left() + p.right() + 1,
                 int(std::ceil(metrics.height())) + p.top() + p.bottom());
}

void TextButton::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape capsule = RoundedShape::capsule(QRectF(rect()));
    // The optional role is dereferenced, then applied to the palette. Neither the fill nor the
    // border is drawn when its role is unset.
    if (m_look.fill)
        capsule.fill(painter, palette.*(*m_look.fill));
    if (m_look.border)
        capsule.strokeBorder(painter, 1.0, palette.*(*m_look.border));
    painter.setFont(m_look.font);
    painter.setPen(palette.*m_look.text);
    // The text is centred in the area left inside the padding.
    painter.drawText(rect().marginsRemoved(m_look.padding), Qt::AlignCenter, m_text);
}
