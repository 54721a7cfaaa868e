// SPDX-License-Identifier: GPL-3.0-or-later
#include "Fader.h"

#include "FaderKeys.h"
#include "FaderThumb.h"
#include "Palette.h"
#include "RoundedShape.h"
#include "ScrollRouter.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The thumb's width; the thumb's left edge travels over the width minus this, so the whole thumb
// stays inside the widget.
constexpr qreal knobWidth = 11.0;
constexpr qreal trackHeight = 5.0;
constexpr qreal tickHeight = 9.0;

} // namespace

Fader::Fader(FloatBinding value, float lowerBound, float upperBound, Role accent, float step, qreal height,
             QWidget* parent)
    : QWidget(parent), m_value(std::move(value)), m_lower(lowerBound), m_upper(upperBound), m_accent(accent),
      m_step(step), m_dragLook(this), m_focusRing(this)
{
    setFocusPolicy(Qt::StrongFocus);
    // Rounds a fractional height up so the requested height always fits.
    setFixedHeight(int(std::ceil(height)));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
}

void Fader::setRange(float lowerBound, float upperBound)
{
    m_lower = lowerBound;
    m_upper = upperBound;
    update();
}

void Fader::setAccent(Role accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    update();
}

void Fader::setKeySteps(float arrowStep, float pageStep)
{
    m_arrowStep = arrowStep;
    m_pageStep = pageStep;
}

float Fader::arrowStep() const
{
    // Unset steps fall back on the range: for 0 to 1 an arrow moves 0.01 and a page (below) 0.1.
    return m_arrowStep > 0.0f ? m_arrowStep : (m_upper - m_lower) / 100.0f;
}

float Fader::pageStep() const
{
    return m_pageStep > 0.0f ? m_pageStep : (m_upper - m_lower) / 10.0f;
}

QSize Fader::sizeHint() const
{
    return QSize(120, height());
}

void Fader::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    const qreal w = width();
    const qreal h = height();
    // Floored at 1 so a fader narrower than its thumb still maps the range somewhere.
    const qreal usable = std::max(w - knobWidth, 1.0);
    const float span = m_upper - m_lower;
    // An empty or inverted range puts the thumb at the left end. Example: range -60 to 0 with
    // value -15 gives frac 0.75.
    const qreal frac = span > 0.0f ? qreal((m_value.get() - m_lower) / span) : 0.0;
    const QColor colour = palette.*m_accent;
    const qreal trackTop = (h - trackHeight) / 2.0;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    const RoundedShape track = RoundedShape::capsule(QRectF(0.0, trackTop, w, trackHeight));
    track.fill(painter, palette.canvasDeep);
    track.strokeBorder(painter, 1.0, palette.stroke);

    // The fill ends under the thumb's centre: width 131 gives usable 120, and frac 0.5 gives 5.5 +
    // 60 = 65.5.
    const qreal fillWidth = knobWidth / 2.0 + frac * usable;
    QLinearGradient gradient(0.0, 0.0, fillWidth, 0.0);
    gradient.setColorAt(0.0, Palette::withOpacity(colour, 0.75));
    gradient.setColorAt(1.0, colour);
    // Only the fill dims when disabled; track, ticks and thumb keep full opacity.
    painter.setOpacity(isEnabled() ? 1.0 : 0.35);
    RoundedShape::capsule(QRectF(0.0, trackTop, fillWidth, trackHeight)).fill(painter, gradient);
    painter.setOpacity(1.0);

    // Four marks between five equal gaps.
    const qreal gap = (w - 4.0) / 5.0;
    const QColor tickColour = Palette::withOpacity(palette.strokeStrong, 0.55);
    // The four 1-pixel marks take 4 pixels and the rest splits into five gaps: width 129 gives gap
    // 25 and marks at x = 25, 51, 77 and 103, leaving 25 pixels after the last.
    for (int i = 1; i <= 4; ++i)
        painter.fillRect(QRectF(i * gap + (i - 1), (h - tickHeight) / 2.0, 1.0, tickHeight), tickColour);

    // Each unit of m_dragLook's value adds 3 to the shadow blur and 6 percent to the thumb's
    // scale.
    FaderThumb{.rect = QRectF(frac * usable, 0.0, knobWidth, h),
               .cornerRadius = 3.0,
               .borderOpacity = 0.35,
               .shadowBlur = 2.0 + 3.0 * m_dragLook.value(),
               .shadowOffset = QPointF(0.0, 1.0),
               .scale = 1.0 + 0.06 * m_dragLook.value()}
        .paint(painter, palette);

    // Drawn last so the ring lies over the thumb, around the whole widget's capsule.
    m_focusRing.paint(painter, RoundedShape::capsule(QRectF(rect())));
}

void Fader::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    // A press alone already moves the value and starts the drag.
    dragTo(event->position().x());
}

void Fader::mouseMoveEvent(QMouseEvent* event)
{
    // Without a left-button drag, each move over the fader claims the wheel again.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        dragTo(event->position().x());
    else if (rect().contains(event->position().toPoint()))
        claimWheel();
}

void Fader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        endDrag();
}

void Fader::enterEvent(QEnterEvent*)
{
    claimWheel();
}

void Fader::leaveEvent(QEvent*)
{
    releaseWheel();
}

void Fader::hideEvent(QHideEvent*)
{
    releaseWheel();
}

void Fader::releaseWheel()
{
    // A fader that holds no claim leaves the router's handler untouched.
    if (!m_claimsWheel)
        return;
    m_claimsWheel = false;
    ScrollRouter::shared().setHandler(nullptr);
}

void Fader::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange) {
        // A drag cut short by disabling still ends for the owner.
        if (!isEnabled())
            endDrag();
        // Any enabled change repaints, because the fill's opacity depends on isEnabled.
        update();
    }
    QWidget::changeEvent(event);
}

void Fader::claimWheel()
{
    ScrollRouter::shared().beginHover(this, [this](const ScrollRouter::Delta& delta) { wheel(delta); });
    m_claimsWheel = true;
}

void Fader::wheel(const ScrollRouter::Delta& delta)
{
    // A disabled fader still swallows the wheel: the list around it must not scroll instead.
    if (!isEnabled())
        return;
    const float span = m_upper - m_lower;
    // A wheel notch moves by the arrow step; touchpad pixels scale with the range. Example: range
    // 0 to 1, step 0.01, 8 pixels gives 8 × 0.01 × 1 × 0.25 = 0.02.
    if (delta.notches != 0.0)
        setValueClamped(m_value.get() + float(delta.notches) * arrowStep());
    else
        setValueClamped(m_value.get() + float(delta.pixels) * m_step * span * 0.25f);
}

void Fader::keyPressEvent(QKeyEvent* event)
{
    // The key map returns an unclamped value; setValueClamped bounds it below.
    const std::optional<float> value =
        faderValueForKey(event->key(), m_value.get(), {arrowStep(), pageStep(), m_lower, m_upper});
    if (!value) {
        // Keys the fader does not use, such as Tab, go to the base class so they reach the focus
        // chain.
        QWidget::keyPressEvent(event);
        return;
    }
    setValueClamped(*value);
    event->accept();
}

void Fader::setValueClamped(float value)
{
    // The upper bound max(lower, upper) keeps std::clamp's low ≤ high rule; with an inverted range
    // every value becomes m_lower.
    m_value.set(std::clamp(value, m_lower, std::max(m_lower, m_upper)));
    update();
}

void Fader::dragTo(qreal pointerX)
{
    if (!isEnabled())
        return;
    // The first drag step marks the drag's start and tells the owner once.
    if (!m_dragging) {
        setDragging(true);
        if (m_onEditingChanged)
            m_onEditingChanged(true);
    }
    // The pointer is shifted by half the thumb so the thumb's centre lands under it, then held
    // within 0 to usable. Example: width 131, pointer 65.5 gives x 60 of 120, so range -60 to 0
    // yields -30.
    const double usable = std::max(double(width()) - knobWidth, 1.0);
    const double x = std::max(pointerX - knobWidth / 2.0, 0.0);
    const float span = m_upper - m_lower;
    const float value = m_lower + span * float(std::min(x, usable) / usable);
    m_value.set(std::clamp(value, m_lower, std::max(m_lower, m_upper)));
    update();
}

void Fader::endDrag()
{
    // Guarded so the owner hears false only after a true.
    if (!m_dragging)
        return;
    setDragging(false);
    if (m_onEditingChanged)
        m_onEditingChanged(false);
}

void Fader::setDragging(bool dragging)
{
    m_dragging = dragging;
    // The thumb's scale and shadow follow this animation while it runs.
    m_dragLook.animateTo(dragging);
}
