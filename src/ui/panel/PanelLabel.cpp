// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelLabel.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

PanelLabel::PanelLabel(QFont font, Role role, QWidget* parent)
    : QWidget(parent), m_font(std::move(font)), m_role(role)
{
    // A single line has a fixed height. setWrapping loosens this to Preferred so a paragraph can
    // take the height its width needs.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PanelLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void PanelLabel::setRole(Role role)
{
    if (role == m_role)
        return;
    m_role = role;
    update();
}

void PanelLabel::setTextFont(const QFont& font)
{
    m_font = font;
    updateGeometry();
    update();
}

void PanelLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void PanelLabel::setWrapping(bool wraps)
{
    m_wraps = wraps;
    setSizePolicy(QSizePolicy::Preferred, wraps ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    updateGeometry();
}

void PanelLabel::setOpacity(qreal opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QSize PanelLabel::sizeHint() const
{
    const QFontMetricsF metrics(m_font);
    if (m_wraps) {
        // A paragraph asks for a comfortable width; its height follows the width it is given.
        const int width = 300;
        return QSize(width, heightForWidth(width));
    }
    // A single line asks for its full unshrunk width, rounded up, so the layout offers it whole
    // when room allows.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + 1, int(std::ceil(metrics.height())));
}

QSize PanelLabel::minimumSizeHint() const
{
    const QFontMetricsF metrics(m_font);
    if (m_wraps)
        return QSize(40, int(std::ceil(metrics.height())));
    // The minimum is the width of "…", the least a cut line can show. It is never more than the
    // text's own width, so a one-letter label claims no more than it needs.
    const int ellipsis = int(std::ceil(metrics.horizontalAdvance(QStringLiteral("…"))));
    return QSize(std::min(ellipsis, sizeHint().width()), int(std::ceil(metrics.height())));
}

int PanelLabel::heightForWidth(int width) const
{
    if (!m_wraps)
        return sizeHint().height();
    const QFontMetricsF metrics(m_font);
    // Text is measured in a box of the given width and a height far beyond any paragraph. The
    // width is at least 1, so a collapsed layout still measures, and an empty text still gets one
    // line's height.
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(width, 1), 100000),
                                               Qt::TextWordWrap | m_alignment, m_text);
    return int(std::ceil(std::max(bounds.height(), metrics.height())));
}

QFont PanelLabel::fittedFont(int width) const
{
    if (m_minimumScale >= 1.0)
        return m_font;
    const qreal natural = QFontMetricsF(m_font).horizontalAdvance(m_text);
    if (natural <= width || natural <= 0)
        return m_font;
    // Example: a text 120 wide in 90 with a minimum scale of 0.8 gives max(0.8, 0.75) = 0.8. A
    // 10-point font becomes 8, and any overflow left is then elided by shownText.
    const qreal scale = std::max(m_minimumScale, width / natural);
    QFont font = m_font;
    // A font sized in pixels reports a point size of -1, so the resolved size from QFontInfo is
    // scaled instead.
    font.setPointSizeF((m_font.pointSizeF() > 0 ? m_font.pointSizeF() : QFontInfo(m_font).pointSizeF()) *
                       scale);
    return font;
}

QString PanelLabel::shownText(int width) const
{
    if (m_wraps)
        return m_text;
    return QFontMetricsF(fittedFont(width)).elidedText(m_text, Qt::ElideRight, width);
}

void PanelLabel::paintEvent(QPaintEvent* event)
{
    if (m_text.isEmpty())
        return;
    QPainter painter(this);
    painter.setClipRegion(event->region());
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(m_opacity);
    // The role is a pointer to a Palette member, resolved against the widget's current palette at
    // every paint.
    painter.setPen(Palette::of(this).*m_role);
    if (m_wraps) {
        painter.setFont(m_font);
        painter.drawText(rect(), int(m_alignment | Qt::TextWordWrap), m_text);
        return;
    }
    painter.setFont(fittedFont(width()));
    painter.drawText(rect(), int(m_alignment), shownText(width()));
}
