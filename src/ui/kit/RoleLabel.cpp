// SPDX-License-Identifier: GPL-3.0-or-later
#include "RoleLabel.h"

#include "KitFont.h"

#include <QPainter>

RoleLabel::RoleLabel(const QString& text, qreal pixelSize, QFont::Weight weight, Role role, QWidget* parent)
    : QLabel(text, parent), m_role(role)
{
    setFont(KitFont::system(pixelSize, weight));
    setTextFormat(Qt::PlainText);
}

void RoleLabel::setRole(Role role, qreal opacity)
{
    m_role = role;
    m_opacity = opacity;
    update();
}

void RoleLabel::setElided(bool elided)
{
    m_elided = elided;
    if (elided)
        setWordWrap(false);
    updateGeometry();
    update();
}

QSize RoleLabel::minimumSizeHint() const
{
    const QSize natural = QLabel::minimumSizeHint();
    return m_elided ? QSize(0, natural.height()) : natural;
}

QColor RoleLabel::textColor() const
{
    return Palette::withOpacity(Palette::of(this).*m_role, m_opacity);
}

void RoleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(textColor());
    int flags = int(alignment());
    if (wordWrap())
        flags |= Qt::TextWordWrap;
    const QRect box = contentsRect();
    painter.drawText(box, flags,
                     m_elided ? fontMetrics().elidedText(text(), Qt::ElideRight, box.width()) : text());
}
