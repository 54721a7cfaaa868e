// SPDX-License-Identifier: GPL-3.0-or-later
#include "BandFader.h"

#include "FaderKeys.h"
#include "FaderThumb.h"
#include "Format.h"
#include "KitFont.h"
#include "Palette.h"
#include "RoundedShape.h"
#include "ScrollRouter.h"

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The widget's fixed width; the texts, track and thumb are centred in it.
constexpr qreal columnWidth = 34.0;
constexpr qreal spacing = 4.0;
constexpr qreal valueTextHeight = 10.0;
// The thumb's centre travels over the track height minus this, so at either end the thumb stays
// inside the track.
constexpr qreal knob = 11.0;

QFont labelFont()
{
    return KitFont::monospaced(8.5, QFont::DemiBold);
}

qreal bandTextHeight()
{
    // Rounded up so that the fixed height below comes out in whole pixels.
    return std::ceil(QFontMetricsF(labelFont()).height());
}

} // namespace

BandFader::BandFader(float frequency, FloatBinding gain, float minimumGain, float maximumGain, bool isActive,
                     qreal trackHeight, QWidget* parent)
    : QWidget(parent), m_frequencyText(Format::bandFrequency(frequency)), m_gain(std::move(gain)),
      m_minimumGain(minimumGain), m_maximumGain(maximumGain), m_active(isActive), m_trackHeight(trackHeight),
      m_dragLook(this), m_focusRing(this)
{
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_frequencyText);
    // The height is value text + gap + track + gap + frequency text; for example, a 120 track with
    // a 12-high label gives 10+4+120+4+12 = 150.
    setFixedSize(int(columnWidth),
                 int(std::ceil(valueTextHeight + spacing + trackHeight + spacing + bandTextHeight())));
    // Move events must arrive without a button held, because hovering over the track is what
    // routes the wheel here.
    setMouseTracking(true);
}

void BandFader::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

QRectF BandFader::trackArea() const
{
    return QRectF(0.0, valueTextHeight + spacing, width(), m_trackHeight);
}

void BandFader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_active) {
        paintColumn(painter);
        m_focusRing.paint(painter, RoundedShape::continuous(trackArea(), 6.0));
        return;
    }
    // Dimmed as one layer, so the thumb does not show the track through it.
    const qreal ratio = painter.device()->devicePixelRatioF();
    // The layer is painted at the device pixel ratio, so it stays sharp on high-density screens.
    QImage layer((size() * ratio), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        paintColumn(layerPainter);
    }
    painter.setOpacity(0.45);
    painter.drawImage(QPointF(0.0, 0.0), layer);
    // The focus is never dimmed.
    painter.setOpacity(1.0);
    m_focusRing.paint(painter, RoundedShape::continuous(trackArea(), 6.0));
}

void BandFader::paintColumn(QPainter& painter)
{
    const Palette& palette = Palette::of(this);
    const float gain = m_gain.get();
    const qreal w = width();
    const QRectF area = trackArea();
    const qreal h = area.height();
    // The same geometry as dragTo; the maximum with 1 keeps the span positive when the track is
    // shorter than the thumb reserve.
    const qreal usable = std::max(h - knob, 1.0);
    const qreal mid = area.top() + h / 2.0;
    // frac is 0 at the lowest gain and 1 at the highest; with a range of -12 to 12 dB, a gain of 6
    // gives 0.75.
    const qreal frac = qreal((gain - m_minimumGain) / (m_maximumGain - m_minimumGain));
    // The thumb's offset from the middle, negative upwards: with usable 100 and frac 0.75, d =
    // -25, so the thumb sits 25 px above mid.
    const qreal d = -(frac - 0.5) * usable;
    const qreal centreX = w / 2.0;

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(labelFont());
    // A gain within 0.05 dB of zero shows in the muted colour, any other gain in the warm colour.
    painter.setPen(std::fabs(gain) < 0.05f ? palette.textTertiary : palette.warm);
    painter.drawText(QRectF(0.0, 0.0, w, valueTextHeight), Qt::AlignCenter, Format::shortDecibels(gain));
    painter.setPen(palette.textTertiary);
    painter.drawText(QRectF(0.0, area.bottom() + spacing, w, bandTextHeight()), Qt::AlignCenter,
                     m_frequencyText);

    const RoundedShape track = RoundedShape::capsule(QRectF(centreX - 3.0, area.top(), 6.0, h));
    track.fill(painter, palette.canvas);
    track.strokeBorder(painter, 1.0, palette.stroke);
    painter.fillRect(QRectF(centreX - 7.5, mid - 0.5, 15.0, 1.0), palette.strokeStrong);

    // The bar spans from the 0 dB line to the thumb's centre, centred at mid + d/2; the extra
    // pixel leaves a 1-px sliver at 0 dB.
    const qreal barHeight = std::fabs(d) + 1.0;
    RoundedShape::capsule(QRectF(centreX - 1.5, mid + d / 2.0 - barHeight / 2.0, 3.0, barHeight))
        .fill(painter, Palette::withOpacity(palette.warm, m_active ? 0.75 : 0.25));

    // The shadow blur grows from 1.5 to 4 as the drag look eases from 0 to 1.
    FaderThumb{.rect = QRectF(centreX - 9.5, mid + d - 4.5, 19.0, 9.0),
               .cornerRadius = 2.5,
               .borderOpacity = 0.4,
               .shadowBlur = 1.5 + 2.5 * m_dragLook.value(),
               .shadowOffset = QPointF(0.0, 0.0)}
        .paint(painter, palette);
}

void BandFader::mousePressEvent(QMouseEvent* event)
{
    // Presses with another button or outside the track are passed on; a press on the track jumps
    // the thumb to the pointer and starts a drag.
    if (event->button() != Qt::LeftButton || !trackArea().contains(event->position()))
        return QWidget::mousePressEvent(event);
    dragTo(event->position().y());
}

void BandFader::mouseMoveEvent(QMouseEvent* event)
{
    // m_dragging is set only by dragTo, so a press that began outside the track never moves the
    // gain.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        dragTo(event->position().y());
    // The hover state updates on every move, also during a drag, so wheel routing follows the
    // pointer.
    setTrackHovered(trackArea().contains(event->position()));
}

void BandFader::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_dragging)
        return;
    // Eases the thumb back and tells the owner that editing stopped, matching the true that dragTo
    // sent.
    setDragging(false);
    if (m_onEditingChanged)
        m_onEditingChanged(false);
}

void BandFader::leaveEvent(QEvent*)
{
    setTrackHovered(false);
}

void BandFader::hideEvent(QHideEvent*)
{
    // A fader hidden while hovered gives up the wheel handler it registered.
    setTrackHovered(false);
}

void BandFader::setTrackHovered(bool hovered)
{
    if (hovered) {
        // Runs on each move over the track. Wheel notches take precedence at 0.5 dB each;
        // otherwise pixels count 0.08 dB each, so 25 px gives 2 dB.
        ScrollRouter::shared().beginHover(this, [this](const ScrollRouter::Delta& delta) {
            setGainClamped(m_gain.get() + (delta.notches != 0.0 ? float(delta.notches) * arrowStep
                                                                : float(delta.pixels) * 0.08f));
        });
    } else if (m_trackHovered) {
        // The handler is cleared only if this fader had the track hovered, so moves outside the
        // track do not clear it on every event.
        ScrollRouter::shared().setHandler(nullptr);
    }
    m_trackHovered = hovered;
}

void BandFader::keyPressEvent(QKeyEvent* event)
{
    // Keys that faderValueForKey does not map give none and go to QWidget's default handling.
    const std::optional<float> gain =
        faderValueForKey(event->key(), m_gain.get(), {arrowStep, pageStep, m_minimumGain, m_maximumGain});
    if (!gain) {
        QWidget::keyPressEvent(event);
        return;
    }
    setGainClamped(*gain);
    event->accept();
}

void BandFader::setGainClamped(float gain)
{
    // Wheel and key edits can overshoot, so both are clamped here to the offered range.
    m_gain.set(std::clamp(gain, m_minimumGain, m_maximumGain));
    update();
}

void BandFader::dragTo(qreal pointerY)
{
    if (!m_dragging) {
        setDragging(true);
        if (m_onEditingChanged)
            m_onEditingChanged(true);
    }
    const QRectF area = trackArea();
    const double h = area.height();
    const double usable = std::max(h - knob, 1.0);
    // The pointer's y relative to the track top, limited to [knob/2, h − knob/2] so the thumb's
    // centre stays within reach.
    const double y = std::min(h - knob / 2.0, std::max(knob / 2.0, pointerY - area.top()));
    // Runs from -0.5 at the top limit to +0.5 at the bottom; with h 111 and a pointer 30.5 px
    // below the top, (30.5 − 55.5)/100 = -0.25.
    const float offset = float((y - h / 2.0) / usable);
    // Inverted so the top gives the highest gain: an offset of -0.25 over -12 to 12 dB gives -12 +
    // 24·0.75 = 6 dB, already within range.
    m_gain.set(m_minimumGain + (m_maximumGain - m_minimumGain) * (1.0f - (offset + 0.5f)));
    update();
}

void BandFader::setDragging(bool dragging)
{
    m_dragging = dragging;
    // The look eases from its current value, so a quick press and release still animates smoothly.
    m_dragLook.animateTo(dragging);
}
