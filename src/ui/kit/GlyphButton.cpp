// SPDX-License-Identifier: GPL-3.0-or-later
#include "GlyphButton.h"

#include "Palette.h"
#include "PointerHover.h"
#include "RoundedShape.h"
#include "Symbols.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

// m_activeAmount starts at the end matching isActive (0 or 1), so the first paint already shows
// the settled look with no step from an owner.
GlyphButton::GlyphButton(QString systemName, qreal size, bool isActive, Role activeRole,
                         std::optional<QString> help, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_systemName(std::move(systemName)), m_size(size), m_active(isActive),
      m_activeAmount(isActive ? 1.0 : 0.0), m_activeRole(activeRole), m_focusRing(this)
{
    // Tab focus only: Tab reaches the button, but a mouse click does not move focus to it.
    setFocusPolicy(Qt::TabFocus);
    // The hover tracker only asks for a repaint; paintEvent reads the state back through
    // isHovering, so the bool it passes is ignored.
    m_hover = new PointerHover(*this, [this](bool) { update(); });
    // The frame is the glyph size plus 12 by 10, rounded up: a size of 16 gives 28 by 26.
    setFixedSize(sizeHint());
    setHelp(std::move(help));
    // An empty action is not connected, so clicking emits clicked but runs nothing of the owner's.
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void GlyphButton::setSystemName(const QString& systemName)
{
    // Same name means same image, so no repaint is asked for.
    if (systemName == m_systemName)
        return;
    m_systemName = systemName;
    update();
}

void GlyphButton::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // A jump to the end: any step an owner was animating through is dropped.
    m_activeAmount = active ? 1.0 : 0.0;
    update();
}

void GlyphButton::setActiveAmount(qreal amount)
{
    // Clamping comes before the comparison, so 1.3 on a button already at 1.0 schedules no
    // repaint.
    amount = std::clamp(amount, 0.0, 1.0);
    if (amount == m_activeAmount)
        return;
    m_activeAmount = amount;
    update();
}

void GlyphButton::setHelp(std::optional<QString> help)
{
    // With no help an empty tooltip is set, and Qt shows no tooltip for empty text.
    setToolTip(help.value_or(QString()));
    // A glyph says nothing to a screen reader: the help is the button's name.
    setAccessibleName(help.value_or(QString()));
}

bool GlyphButton::isHovering() const
{
    return m_hover->isHovering();
}

QSize GlyphButton::sizeHint() const
{
    // Must match the frame rectangle in paintEvent; ceil keeps a fractional glyph inside: 17.5
    // gives 30 by 28.
    return QSize(int(std::ceil(m_size + 12.0)), int(std::ceil(m_size + 10.0)));
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    // A pointer to a Palette member, so the role follows the theme of the enclosing root at each
    // paint.
    const QColor activeColour = palette.*m_activeRole;
    const QColor offColour = isHovering() ? palette.textPrimary : palette.textSecondary;
    // At an amount of 0.5 the glyph is halfway between the hover or rest text colour and the on
    // colour.
    const QColor glyphColour = Palette::mix(offColour, activeColour, m_activeAmount);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0.0, 0.0, m_size + 12.0, m_size + 10.0);
    const RoundedShape background = RoundedShape::continuous(frame, 6.0);
    // The hover fill fades out as the on state grows, and a fully on button shows only its tint.
    if (isHovering() && m_activeAmount < 1.0)
        background.fill(painter, Palette::withOpacity(palette.surfaceHover, 1.0 - m_activeAmount));
    // The on tint peaks at 14% of the on colour and scales with the amount.
    if (m_activeAmount > 0.0)
        background.fill(painter, Palette::withOpacity(activeColour, 0.14 * m_activeAmount));

    // The glyph is rounded to whole pixels and never smaller than one.
    const int pixels = std::max(1, int(std::lround(m_size)));
    // Passing the device pixel ratio lets the image be made at the screen's real resolution.
    const QImage glyph = Symbols::image(m_systemName, pixels, Symbols::Weight::semibold, glyphColour,
                                        painter.device()->devicePixelRatioF());
    // A name with no image leaves only the frame fills and the focus ring.
    if (!glyph.isNull())
        painter.drawImage(QPointF(frame.center().x() - pixels / 2.0, frame.center().y() - pixels / 2.0),
                          glyph);
    // Painted last so the focus ring lies over the fills and follows the same rounded outline.
    m_focusRing.paint(painter, background);
}
