// SPDX-License-Identifier: GPL-3.0-or-later
#include "SectionHeader.h"

#include "KitFont.h"
#include "Palette.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

constexpr qreal sideInset = 2.0;
constexpr qreal spacing = 6.0;

QFont titleFont()
{
    QFont font = KitFont::system(9.0, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.1);
    return font;
}

} // namespace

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

QSize SectionHeader::minimumSizeHint() const
{
    const qreal trailing = m_trailing ? spacing + m_trailing->sizeHint().width() : 0.0;
    const qreal textHeight = QFontMetricsF(titleFont()).height();
    const qreal height = std::max(textHeight, m_trailing ? qreal(m_trailing->sizeHint().height()) : 0.0);
    return QSize(int(std::ceil(2 * sideInset + titleWidth() + spacing + trailing)), int(std::ceil(height)));
}

QSize SectionHeader::sizeHint() const
{
    return minimumSizeHint();
}

QRectF SectionHeader::ruleRect() const
{
    const qreal left = sideInset + titleWidth() + spacing;
    const qreal right = m_trailing ? m_trailing->geometry().left() - spacing : width() - sideInset;
    return QRectF(left, std::floor(height() / 2.0), std::max(right - left, 0.0), 1.0);
}

void SectionHeader::resizeEvent(QResizeEvent*)
{
    if (!m_trailing)
        return;
    const QSize hint = m_trailing->sizeHint();
    m_trailing->setGeometry(int(std::round(width() - sideInset - hint.width())),
                            (height() - hint.height()) / 2, hint.width(), hint.height());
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
