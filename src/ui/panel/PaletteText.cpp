// SPDX-License-Identifier: GPL-3.0-or-later
#include "PaletteText.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

// Ignores the mouse, so clicks reach the widget underneath. It is fixed-height until word wrap is
// turned on.
PaletteText::PaletteText(QFont font, Role role, QWidget* parent)
    : QWidget(parent), m_font(std::move(font)), m_role(role)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PaletteText::setText(const QString& text)
{
    if (text == m_text)
        return;
    // If the hint is unchanged, only a repaint is needed. Wrapped text always asks for a new
    // layout, because its height depends on its content at the given width.
    const QSize before = sizeHint();
    m_text = text;
    // A readout that changes its digits keeps its size: no new layout of the rows around it.
    if (sizeHint() != before || m_wordWrap)
        updateGeometry();
    update();
}

void PaletteText::setRole(Role role)
{
    if (role == m_role)
        return;
    m_role = role;
    update();
}

void PaletteText::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void PaletteText::setMinimumScale(qreal scale)
{
    // Kept within 0.1 to 1: 0 becomes 0.1, and 2 becomes 1.
    m_minimumScale = std::clamp(scale, 0.1, 1.0);
    update();
}

void PaletteText::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    QSizePolicy policy = sizePolicy();
    // A box layout gives a fixed-height item its one-line size hint; a wrapped text must be free to
    // take the height its width asks for.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

// Measures the wrapped text in a very tall box as wide as the contents. At width 100 with 4-point
// side margins, the text gets 92. The width is at least 1, even when margins exceed it.
int PaletteText::heightForWidth(int width) const
{
    if (!m_wordWrap)
        return sizeHint().height();
    const QMargins margins = contentsMargins();
    const int textWidth = std::max(width - margins.left() - margins.right(), 1);
    const QRectF bounds = QFontMetricsF(m_font).boundingRect(QRectF(0, 0, textWidth, 1e6),
                                                             Qt::AlignLeft | Qt::TextWordWrap, m_text);
    return int(std::ceil(bounds.height())) + margins.top() + margins.bottom();
}

// Always the one-line size, even with wrap, so a wrapped text's preferred width is its whole
// length on one line.
QSize PaletteText::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    const QMargins margins = contentsMargins();
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + margins.left() + margins.right(),
                 int(std::ceil(metrics.height())) + margins.top() + margins.bottom());
}

QSize PaletteText::minimumSizeHint() const
{
    // Any width: the text shrinks or is cut to fit.
    return QSize(0, sizeHint().height());
}

void PaletteText::paintFitted(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                              Qt::Alignment alignment, qreal minimumScale)
{
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(text);
    // With an advance of 200, a width of 150 and a minimum of 0.8, the scale is max(0.8, 0.75) =
    // 0.8. The scaled width is then 187.5, so the text is cut to it. With a minimum of 0.5 the
    // scale is 0.75 and it fits whole. A zero advance keeps scale 1 and avoids dividing by zero.
    const qreal scale =
        advance > rect.width() && advance > 0.0 ? std::max(minimumScale, rect.width() / advance) : 1.0;
    painter.save();
    painter.setFont(font);
    // Scaled about the rect's vertical centre and its aligned edge, as a smaller font would sit.
    const qreal anchorX = alignment & Qt::AlignRight     ? rect.right()
                          : alignment & Qt::AlignHCenter ? rect.center().x()
                                                         : rect.left();
    painter.translate(anchorX, rect.center().y());
    painter.scale(scale, scale);
    // The rect is rewritten in the scaled coordinates around the anchor, so its aligned edge and
    // vertical centre fall back where they were.
    const QRectF scaled((rect.left() - anchorX) / scale, -rect.height() / 2.0 / scale, rect.width() / scale,
                        rect.height() / scale);
    // Elided against the scaled width plus half a point. The original font's metrics are used,
    // since the painter's scale does the shrinking.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, scaled.width() + 0.5);
    painter.drawText(scaled, int(alignment) | Qt::TextSingleLine, shown);
    painter.restore();
}

void PaletteText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The role is a member pointer resolved against this widget's palette at paint time, so a
    // scheme change recolours it.
    painter.setPen(Palette::of(this).*m_role);
    if (m_wordWrap) {
        painter.setFont(m_font);
        painter.drawText(QRectF(contentsRect()), int(m_alignment) | Qt::TextWordWrap, m_text);
        return;
    }
    paintFitted(painter, QRectF(contentsRect()), m_text, m_font, m_alignment, m_minimumScale);
}
