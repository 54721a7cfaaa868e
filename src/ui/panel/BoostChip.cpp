// SPDX-License-Identifier: GPL-3.0-or-later
#include "BoostChip.h"

#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/RoundedShape.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// Paints the boost chip as a rounded rectangle with a centred "N×" label in a small monospaced
// bold font, warm while the boost is above 1 and quiet otherwise, and sizes it to fit that label.
// setBoost stores the value, then asks for a new layout and a repaint. label and nextBoost are
// static, so the owner can work out the text and the next value without a chip.
QFont chipFont()
{
    return KitFont::monospaced(9, QFont::DemiBold);
}

} // namespace

BoostChip::BoostChip(QWidget* parent) : QAbstractButton(parent), m_focusRing(this)
{
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::ArrowCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BoostChip::setBoost(float boost)
{
    // An unchanged value returns early and costs no relayout.
    if (boost == m_boost)
        return;
    m_boost = boost;
    // The label's width depends on the value, so the fixed-size chip has to be measured again.
    updateGeometry();
    update();
}

QString BoostChip::label(float boost)
{
    // Truncation drops the fraction: 2.7 gives "2×", and any value at or below 1, including 0 or a
    // negative one, gives "1×".
    if (boost > 1.0f)
        return QString::number(static_cast<long long>(std::trunc(boost))) + QChar(0x00D7);
    return QStringLiteral("1") + QChar(0x00D7);
}

float BoostChip::nextBoost(const AppAudioState& state)
{
    // 4 or more wraps to 1; below that one is added, so 2.5 becomes 3.5.
    return state.boost >= 4.0f ? 1.0f : state.boost + 1.0f;
}

QSize BoostChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    // 10 points of width and 4 of height around the text, split evenly between the two sides.
    return QSize(int(std::ceil(metrics.horizontalAdvance(label(m_boost)) + 10.0)),
                 int(std::ceil(metrics.height() + 4.0)));
}

void BoostChip::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    const bool boosted = m_boost > 1.0f;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape chip = RoundedShape::continuous(QRectF(rect()), 4.0);
    chip.fill(painter, boosted ? palette.warmDim : palette.canvasDeep);
    painter.setFont(chipFont());
    painter.setPen(boosted ? palette.warm : palette.textTertiary);
    painter.drawText(rect(), Qt::AlignCenter, label(m_boost));
    m_focusRing.paint(painter, chip);
}
