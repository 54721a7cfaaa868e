// SPDX-License-Identifier: GPL-3.0-or-later
#include "FaderThumb.h"

#include "DropShadow.h"
#include "Palette.h"
#include "RoundedShape.h"

#include <QLinearGradient>
#include <QPainter>

void FaderThumb::paint(QPainter& painter, const Palette& palette) const
{
    // Save and restore keep the scale from reaching later painting.
    painter.save();
    const QPointF centre = rect.center();
    // Translating to the centre, scaling and translating back scales about the centre: scale 1.06
    // draws an 11-wide thumb about 11.66 wide around the same middle.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);

    const RoundedShape shape = RoundedShape::continuous(rect, cornerRadius);
    // The shadow goes first so the thumb's fill covers its inner part.
    DropShadow::paint(painter, shape.path(), palette.shadow, shadowBlur, shadowOffset);
    QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
    gradient.setColorAt(0.0, palette.textPrimary);
    gradient.setColorAt(1.0, palette.textSecondary);
    shape.fill(painter, gradient);
    // The border is black at borderOpacity's alpha.
    shape.strokeBorder(painter, 0.5, QColor::fromRgbF(0.0f, 0.0f, 0.0f, float(borderOpacity)));
    painter.restore();
}
