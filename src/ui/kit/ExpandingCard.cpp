// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExpandingCard.h"

#include "Palette.h"
#include "PointerHover.h"
#include "RevealClip.h"
#include "RoundedShape.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// Opacity of the accent that the border blends towards; at full progress the border is the accent
// at this opacity, so an open card's edge stays faint.
constexpr qreal openBorderOpacity = 0.35;

} // namespace

ExpandingCard::ExpandingCard(qreal radius, int inset, int milliseconds, QWidget* parent)
    : QWidget(parent), m_radius(radius)
{
    // A hover change repaints at once, because fillColour switches to the raised surface without
    // any blend, and only then tells listeners.
    m_hover = new PointerHover(*this, [this](bool hovering) {
        update();
        Q_EMIT hoveringChanged(hovering);
    });
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_clip = new RevealClip(inset, milliseconds, this);
    m_layout->addWidget(m_clip);
    // The fill and border read the clip's progress, so every progress step must repaint the card;
    // qOverload picks the argument-less update().
    connect(m_clip, &RevealClip::progressChanged, this, qOverload<>(&QWidget::update));
}

void ExpandingCard::setHead(QWidget* head)
{
    // Index 0 puts the head before the clip, which the constructor added first.
    m_layout->insertWidget(0, head);
}

bool ExpandingCard::isHovering() const
{
    return m_hover->isHovering();
}

QColor ExpandingCard::fillColour() const
{
    const Palette& palette = Palette::of(this);
    if (isHovering())
        return palette.surfaceRaised;
    // Not hovered, the fill follows the opening: progress 0 gives the plain surface, 1 the raised
    // one.
    return Palette::mix(palette.surface, palette.surfaceRaised, m_clip->progress());
}

QColor ExpandingCard::borderColour() const
{
    const Palette& palette = Palette::of(this);
    return Palette::mix(palette.stroke, Palette::withOpacity(palette.accent, openBorderOpacity),
                        m_clip->progress());
}

void ExpandingCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape shape = RoundedShape::continuous(QRectF(rect()), m_radius);
    shape.fill(painter, fillColour());
    shape.strokeBorder(painter, 1.0, borderColour());
}
