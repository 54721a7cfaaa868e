// SPDX-License-Identifier: GPL-3.0-or-later
#include "PlainButton.h"

#include "KitFont.h"
#include "RoundedShape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

PlainButton::PlainButton(const QString& text, qreal pixelSize, QFont::Weight weight, Role textRole,
                         QWidget* parent)
    : QAbstractButton(parent), m_textRole(textRole), m_focusRing(this)
{
    setText(text);
    setFont(KitFont::system(pixelSize, weight));
    setCursor(Qt::PointingHandCursor);
    // Tab alone gives focus, so clicking the button does not move focus to it.
    setFocusPolicy(Qt::TabFocus);
}

void PlainButton::setTextRole(Role role)
{
    m_textRole = role;
    update();
}

void PlainButton::setFill(Role role, qreal opacity, qreal radius)
{
    // The radius is stored with the fill. It also shapes the focus ring when it is above zero.
    m_fill = Layer{role, opacity};
    m_radius = radius;
    update();
}

void PlainButton::setBorder(Role role, qreal opacity)
{
    m_border = Layer{role, opacity};
    update();
}

void PlainButton::setCapsule()
{
    m_capsule = true;
    update();
}

void PlainButton::setHeightFollowsText(bool follows)
{
    m_heightFollowsText = follows;
    // Only the size hint changes here, so the layout is asked to recompute.
    updateGeometry();
}

void PlainButton::setPadding(const QMargins& padding)
{
    m_padding = padding;
    updateGeometry();
}

// Explicit padding always wins. With a fill or border, zero padding stays zero, so the fill hugs
// the text.
QMargins PlainButton::contentMargins() const
{
    // A bare text keeps a little room at its ends, where its focus ring goes.
    return m_fill || m_border || !m_padding.isNull() ? m_padding : QMargins(4, 0, 4, 0);
}

QColor PlainButton::textColor() const
{
    // Role is a pointer to a Palette member, applied to the palette of the nearest ThemedRoot each
    // time.
    return Palette::of(this).*m_textRole;
}

QSize PlainButton::sizeHint() const
{
    // Rounded up from the exact metrics, so the whole text always fits.
    const QFontMetricsF metrics(font());
    // When following the text, the taller of the font's line and the text's own box is used. For
    // example, font height 15 and a fallback glyph box of 18 give 18.
    const qreal lineHeight =
        m_heightFollowsText
            ? std::max(
                  metrics.height(),
                  metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::TextSingleLine, text())
                      .height())
            : metrics.height();
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 1, int(std::ceil(lineHeight)))
        .grownBy(contentMargins());
}

QSize PlainButton::minimumSizeHint() const
{
    // Layouts cannot shrink the button below its text.
    return sizeHint();
}

void PlainButton::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape shape = m_capsule ? RoundedShape::capsule(QRectF(rect()))
                                         : RoundedShape::continuous(QRectF(rect()), m_radius);
    if (m_fill)
        shape.fill(painter, Palette::withOpacity(palette.*(m_fill->role), m_fill->opacity));
    QColor colour = palette.*m_textRole;
    // While pressed, only the text dims to 70% alpha. The fill and border stay as they are.
    if (isDown())
        colour = Palette::withOpacity(colour, 0.7);
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(rect().marginsRemoved(contentMargins()), Qt::AlignCenter, text());
    // The border goes over the fill and the text.
    if (m_border)
        shape.strokeBorder(painter, 1.0, Palette::withOpacity(palette.*(m_border->role), m_border->opacity));
    // A square-cornered button still gets a ring rounded by 4 pixels, rather than sharp corners.
    m_focusRing.paint(painter,
                      m_capsule || m_radius > 0 ? shape : RoundedShape::continuous(QRectF(rect()), 4.0));
}
