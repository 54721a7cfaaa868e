// SPDX-License-Identifier: GPL-3.0-or-later
#include "SectionHeader.h"

#include "KitFont.h"
#include "Palette.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal sideInset = 2.0;
constexpr qreal spacing = 6.0;

} // namespace

QFont SectionHeader::titleFont()
{
    QFont font = KitFont::system(9.0, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}

SectionHeader::SectionHeader(QString title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), m_shownTitle(title.toUpper()), m_trailing(trailing)
{
    if (m_trailing)
        m_trailing->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(sizeHint().height());
}

qreal SectionHeader::titleWidth() const
{
    return QFontMetricsF(titleFont()).horizontalAdvance(m_shownTitle);
}

QSize SectionHeader::trailingSize() const
{
    if (!m_trailing)
        return QSize(0, 0);
    return m_trailing->sizeHint().expandedTo(m_trailing->minimumSize()).boundedTo(m_trailing->maximumSize());
}

QSize SectionHeader::minimumSizeHint() const
{
    const qreal trailing = m_trailing ? spacing + trailingSize().width() : 0.0;
    // The row is as tall as its title: a trailing count centred on it may reach into the leading
    // above and below, but must not push the section down, as a taller monospaced face (the
    // desktop's, or one its language brings) would.
    const qreal height = QFontMetricsF(titleFont()).height();
    return QSize(int(std::ceil(2 * sideInset + titleWidth() + spacing + trailing)), int(std::ceil(height)));
}

QSize SectionHeader::sizeHint() const
{
    return minimumSizeHint();
}

QRectF SectionHeader::trailingRect() const
{
    if (!m_trailing)
        return QRectF(width() - sideInset, 0.0, 0.0, height());
    const QSize hint = trailingSize();
    return QRectF(std::round(width() - sideInset - hint.width()), (height() - hint.height()) / 2,
                  hint.width(), hint.height());
}

QRectF SectionHeader::ruleRect() const
{
    const qreal left = sideInset + titleWidth() + spacing;
    const qreal right = m_trailing ? trailingRect().left() - spacing : trailingRect().left();
    return QRectF(left, std::floor(height() / 2.0), std::max(right - left, 0.0), 1.0);
}

void SectionHeader::setTitle(const QString& title)
{
    const QString shown = title.toUpper();
    if (shown == m_shownTitle)
        return;
    m_shownTitle = shown;
    updateGeometry();
    placeTrailing();
    update();
}

void SectionHeader::placeTrailing()
{
    if (m_trailing)
        m_trailing->setGeometry(trailingRect().toRect());
}

bool SectionHeader::event(QEvent* event)
{
    // A trailing widget whose size hint changed (a count gaining a digit) asks its parent for a new
    // layout; the header has no layout, so it places the widget itself.
    if (event->type() == QEvent::LayoutRequest) {
        placeTrailing();
        update();
    }
    return QWidget::event(event);
}

void SectionHeader::resizeEvent(QResizeEvent*)
{
    placeTrailing();
}

void SectionHeader::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setFont(titleFont());
    painter.setPen(palette.textTertiary);
    painter.drawText(QRectF(sideInset, 0.0, titleWidth() + 1.0, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     m_shownTitle);
    painter.fillRect(ruleRect(), palette.stroke);
}
