// SPDX-License-Identifier: GPL-3.0-or-later
#include "RoleLabel.h"

#include "CutTextTip.h"
#include "KitFont.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

RoleLabel::RoleLabel(const QString& text, qreal pixelSize, QFont::Weight weight, Role role, QWidget* parent)
    : RoleLabel(KitFont::system(pixelSize, weight), role, parent)
{
    m_text = text;
}

RoleLabel::RoleLabel(const QFont& font, Role role, QWidget* parent) : QWidget(parent), m_role(role)
{
    setFont(font);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The label is fixed vertically at its one-line height unless word wrap is turned on.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RoleLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    // The hint before the change is kept for comparison, so the layout is only disturbed when the
    // size moves.
    const QSize before = sizeHint();
    m_text = text;
    // A readout that changes its digits keeps its size: no new layout of the rows around it.
    if (sizeHint() != before || m_wordWrap)
        updateGeometry();
    update();
}

void RoleLabel::setRole(Role role)
{
    if (role == m_role)
        return;
    m_role = role;
    update();
}

void RoleLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void RoleLabel::setMinimumScale(qreal scale)
{
    // For example, 0.05 becomes 0.1 and 2 becomes 1. A scale of 1 means the text never shrinks,
    // only cuts.
    m_minimumScale = std::clamp(scale, 0.1, 1.0);
    update();
}

void RoleLabel::setWordWrap(bool wrap)
{
    m_wordWrap = wrap;
    QSizePolicy policy = sizePolicy();
    // A box layout gives a fixed-height item its one-line size hint; a wrapped text must be free to
    // take the height its width asks for.
    policy.setVerticalPolicy(wrap ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    // The layout asks heightForWidth only while the text wraps.
    policy.setHeightForWidth(wrap);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void RoleLabel::setHeightFollowsText(bool follows)
{
    m_heightFollowsText = follows;
    updateGeometry();
}

int RoleLabel::heightForWidth(int width) const
{
    if (!m_wordWrap)
        return sizeHint().height();
    const QMargins margins = contentsMargins();
    // The text width is kept at least 1, so a zero or negative width still yields a measurable
    // height.
    const int textWidth = std::max(width - margins.left() - margins.right(), 1);
    // The 1e6-tall box never limits the measure, so the height is all the wrapped lines need.
    const QRectF bounds = QFontMetricsF(font()).boundingRect(QRectF(0, 0, textWidth, 1e6),
                                                             Qt::AlignLeft | Qt::TextWordWrap, m_text);
    return int(std::ceil(bounds.height())) + margins.top() + margins.bottom();
}

QSize RoleLabel::sizeHint() const
{
    const QFontMetricsF metrics(font());
    const QMargins margins = contentsMargins();
    // The text's own line is taller than the font's where a fallback font draws some of it.
    const qreal lineHeight =
        m_heightFollowsText
            ? metrics.boundingRect(QRectF(0, 0, 1e6, 1e6), Qt::AlignLeft | Qt::TextSingleLine, m_text)
                  .height()
            : metrics.height();
    // The width is the whole unscaled, unwrapped line. Shrinking, cutting and wrapping only happen
    // at paint time.
    return QSize(int(std::ceil(metrics.horizontalAdvance(m_text))) + margins.left() + margins.right(),
                 int(std::ceil(lineHeight)) + margins.top() + margins.bottom());
}

QSize RoleLabel::minimumSizeHint() const
{
    // Any width: the text shrinks, is cut or wraps to fit.
    return QSize(0, sizeHint().height());
}

void RoleLabel::paintFitted(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                            Qt::Alignment alignment, qreal minimumScale)
{
    const QFontMetricsF metrics(font);
    const qreal advance = metrics.horizontalAdvance(text);
    // For example, an advance of 200 in 180 pixels scales to 0.9. In 150 pixels with a minimum of
    // 0.8, max(0.8, 0.75) gives 0.8: still 160 wide, so the text is elided too.
    const qreal scale =
        advance > rect.width() && advance > 0.0 ? std::max(minimumScale, rect.width() / advance) : 1.0;
    painter.save();
    painter.setFont(font);
    // The text fits or is empty, so it is drawn unscaled. The half pixel of tolerance keeps
    // rounding from eliding a text that just fits.
    if (scale == 1.0) {
        painter.drawText(rect, int(alignment) | Qt::TextSingleLine,
                         metrics.elidedText(text, Qt::ElideRight, rect.width() + 0.5));
        painter.restore();
        return;
    }
    // Scaled about the rect's vertical centre and its aligned edge, as a smaller font would sit.
    const qreal anchorX = alignment & Qt::AlignRight     ? rect.right()
                          : alignment & Qt::AlignHCenter ? rect.center().x()
                                                         : rect.left();
    // The origin moves to the aligned edge and the vertical centre, so scaling leaves that edge
    // and the centre line in place.
    painter.translate(anchorX, rect.center().y());
    painter.scale(scale, scale);
    // The rect is expressed relative to the anchor and divided by the scale, so after the
    // transform it covers the original rect exactly.
    const QRectF scaled((rect.left() - anchorX) / scale, -rect.height() / 2.0 / scale, rect.width() / scale,
                        rect.height() / scale);
    // Eliding uses the scaled width, so a text still too wide at the minimum scale is cut to fit.
    const QString shown = metrics.elidedText(text, Qt::ElideRight, scaled.width() + 0.5);
    painter.drawText(scaled, int(alignment) | Qt::TextSingleLine, shown);
    painter.restore();
}

bool RoleLabel::isCut() const
{
    if (m_wordWrap || m_text.isEmpty())
        return false;
    const qreal advance = QFontMetricsF(font()).horizontalAdvance(m_text);
    // The same rule as paintFitted: for example, an advance of 200 at a minimum of 0.8 is 160,
    // over 150.5, so the text is cut.
    return advance * m_minimumScale > contentsRect().width() + 0.5;
}

bool RoleLabel::event(QEvent* event)
{
    // The tooltip is taken here only when CutTextTip::answer accepts it. Otherwise Qt's default
    // handling runs.
    if (event->type() == QEvent::ToolTip && CutTextTip::answer(*this, event, m_text, isCut()))
        return true;
    return QWidget::event(event);
}

void RoleLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The colour is read at paint time through the role, so a change of scheme shows on the next
    // repaint.
    painter.setPen(Palette::of(this).*m_role);
    if (m_wordWrap) {
        // Wrapped text is drawn whole, neither scaled nor elided. Its height comes from
        // heightForWidth.
        painter.drawText(QRectF(contentsRect()), int(m_alignment) | Qt::TextWordWrap, m_text);
        return;
    }
    paintFitted(painter, QRectF(contentsRect()), m_text, font(), m_alignment, m_minimumScale);
}
