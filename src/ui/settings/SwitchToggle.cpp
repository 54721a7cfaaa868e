// SPDX-License-Identifier: GPL-3.0-or-later
#include "SwitchToggle.h"

#include "ui/kit/Palette.h"
#include "ui/kit/RoundedShape.h"

#include <QPainter>

SwitchToggle::SwitchToggle(QWidget* parent) : QAbstractButton(parent), m_focusRing(this)
{
    setFocusPolicy(Qt::StrongFocus);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // Fixed at the 28 × 16 hint, so layouts never stretch the track and the knob sizes below stay
    // as worked out.
    setFixedSize(sizeHint());
}

QSize SwitchToggle::sizeHint() const
{
    return QSize(28, 16);
}

void SwitchToggle::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape track = RoundedShape::capsule(QRectF(rect()));
    track.fill(painter, isChecked() ? palette.accent : palette.canvasDeep);
    track.strokeBorder(painter, 1.0, isChecked() ? Qt::transparent : palette.strokeStrong);
    // The knob keeps a 2-pixel inset: 16 − 4 = 12 across; checked, x = 28 − 2 − 12 = 14, else 2.
    const qreal knob = height() - 4.0;
    const qreal x = isChecked() ? width() - 2.0 - knob : 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isChecked() ? palette.canvasDeep : palette.textSecondary);
    painter.drawEllipse(QRectF(x, 2.0, knob, knob));
    // Painted last, over track and knob, from the track's own capsule shape.
    m_focusRing.paint(painter, track);
}
