// SPDX-License-Identifier: GPL-3.0-or-later
#include "RoutingRow.h"

#include "ui/kit/CutTextTip.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/Symbols.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// From left to right: padding, tick, spacing, symbol frame, spacing, title, padding. The symbol is
// centred in its wider frame.
constexpr qreal horizontalPadding = 8.0;
constexpr qreal verticalPadding = 5.0;
constexpr qreal spacing = 7.0;
constexpr int tickSize = 11;
constexpr int symbolSize = 10;
constexpr qreal symbolFrame = 14.0;

QFont titleFont()
{
    return KitFont::system(11.0, QFont::Medium);
}

// The content is as tall as the taller of the tick and the title's line.
qreal contentHeight()
{
    return std::max(qreal(tickSize), QFontMetricsF(titleFont()).height());
}

} // namespace

RoutingRow::RoutingRow(const QString& title, const QString& symbolName, QWidget* parent)
    : QAbstractButton(parent), m_title(title), m_symbolName(symbolName), m_focusRing(this)
{
    // The row takes focus from the keyboard only; a mouse click never gives it focus. The focus
    // ring is painted over it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void RoutingRow::setTitle(const QString& title)
{
    if (title == m_title)
        return;
    m_title = title;
    // The width in sizeHint depends on the title, so the layout is told. A symbol change only
    // repaints, because the size does not depend on it.
    updateGeometry();
    update();
}

void RoutingRow::setSymbolName(const QString& symbolName)
{
    if (symbolName == m_symbolName)
        return;
    m_symbolName = symbolName;
    update();
}

void RoutingRow::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

QSize RoutingRow::sizeHint() const
{
    // The fixed parts are 16 + 11 + 7 + 14 + 7 = 55, plus the title's advance. The height is 10
    // plus the content height, rounded up.
    const qreal width = 2 * horizontalPadding + tickSize + spacing + symbolFrame + spacing +
                        QFontMetricsF(titleFont()).horizontalAdvance(m_title);
    return QSize(int(std::ceil(width)), int(std::ceil(2 * verticalPadding + contentHeight())));
}

QSize RoutingRow::minimumSizeHint() const
{
    // The title is cut rather than widening the popover.
    return QSize(int(std::ceil(2 * horizontalPadding + tickSize + spacing + symbolFrame + spacing)),
                 sizeHint().height());
}

bool RoutingRow::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // This is the same space paintEvent gives the title. The 0.5 tolerance keeps rounding from
        // showing a tooltip for a title that fits.
        const qreal available = width() - 2 * horizontalPadding - tickSize - symbolFrame - 2 * spacing;
        if (CutTextTip::answer(*this, event, m_title,
                               QFontMetricsF(titleFont()).horizontalAdvance(m_title) > available + 0.5))
            return true;
    }
    return QAbstractButton::event(event);
}

void RoutingRow::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Images are rendered at the device pixel ratio so they stay sharp on dense screens.
    const qreal ratio = painter.device()->devicePixelRatioF();
    const qreal middle = height() / 2.0;

    qreal x = horizontalPadding;
    const QImage tick =
        Symbols::image(m_selected ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                       tickSize, m_selected ? palette.accent : palette.textTertiary, ratio);
    // A null image is not drawn, but x still advances, so the title keeps its column.
    if (!tick.isNull())
        painter.drawImage(QPointF(x, middle - tickSize / 2.0), tick);
    x += tickSize + spacing;

    const QImage symbol = Symbols::image(m_symbolName, symbolSize, palette.textSecondary, ratio);
    if (!symbol.isNull())
        painter.drawImage(QPointF(x + (symbolFrame - symbolSize) / 2.0, middle - symbolSize / 2.0), symbol);
    x += symbolFrame + spacing;

    // Clamped at zero so a very narrow row gets an empty title rather than a negative rectangle.
    const qreal available = std::max(width() - horizontalPadding - x, 0.0);
    const QFontMetricsF metrics(titleFont());
    painter.setFont(titleFont());
    painter.setPen(palette.textPrimary);
    painter.drawText(QRectF(x, 0.0, available, height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     metrics.elidedText(m_title, Qt::ElideRight, available));
    // Painted last so the ring lies over the content.
    m_focusRing.paint(painter, RoundedShape::continuous(QRectF(rect()), 6.0));
}
