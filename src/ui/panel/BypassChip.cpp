// SPDX-License-Identifier: GPL-3.0-or-later
#include "BypassChip.h"

#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/RoundedShape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Draws the bypass chip: the button's own text, centred on one line in a small medium system font,
// inside a rounded 1-point border. While bypassed it gets a warm fill, warm text and a faint warm
// border; otherwise it gets no fill, secondary text and the plain stroke. sizeHint pads the text
// by 7 points on each side and 4 above and below. setBypassed only repaints, because the size
// depends on the text alone.
constexpr qreal horizontalPadding = 7.0;
constexpr qreal verticalPadding = 4.0;

QFont chipFont()
{
    return KitFont::system(10.0, QFont::Medium);
}

} // namespace

BypassChip::BypassChip(QWidget* parent) : QAbstractButton(parent), m_focusRing(this)
{
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BypassChip::setBypassed(bool bypassed)
{
    if (bypassed == m_bypassed)
        return;
    m_bypassed = bypassed;
    update();
}

QSize BypassChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    return QSize(int(std::ceil(2 * horizontalPadding + metrics.horizontalAdvance(text()))),
                 int(std::ceil(2 * verticalPadding + metrics.height())));
}

void BypassChip::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape chip = RoundedShape::continuous(QRectF(rect()), 6.0);
    // With no fill while on, the chip shows whatever lies behind it.
    if (m_bypassed)
        chip.fill(painter, palette.warmDim);
    painter.setFont(chipFont());
    painter.setPen(m_bypassed ? palette.warm : palette.textSecondary);
    painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, text());
    // The border is stroked after the text, and the focus ring goes last, over both.
    chip.strokeBorder(painter, 1.0, m_bypassed ? Palette::withOpacity(palette.warm, 0.4) : palette.stroke);
    m_focusRing.paint(painter, chip);
}
