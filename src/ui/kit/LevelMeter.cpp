// SPDX-License-Identifier: GPL-3.0-or-later
#include "LevelMeter.h"

#include "MeterFrames.h"
#include "Motion.h"
#include "Palette.h"
#include "RoundedShape.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Horizontal gap between the left and right bars.
constexpr qreal barSpacing = 2.0;
// Vertical gap between neighbouring segments of a bar.
constexpr qreal segmentSpacing = 1.5;

} // namespace

// A negative segment count becomes 0; the width holds both bars and their gap, so a bar width of 5
// gives 12.
LevelMeter::LevelMeter(float left, float right, qreal barWidth, qreal height, int segments, QWidget* parent)
    : QWidget(parent), m_left(left), m_right(right), m_barWidth(barWidth), m_segments(std::max(segments, 0))
{
    setFixedSize(int(std::ceil(2.0 * barWidth + barSpacing)), int(std::ceil(height)));
    // Both bars start settled: from equals to and progress keeps its default of 1.0, so nothing
    // fades at first.
    m_bars[0].from = m_bars[0].to = litCount(left, m_segments);
    m_bars[1].from = m_bars[1].to = litCount(right, m_segments);
}

int LevelMeter::litCount(float value, int segments)
{
    // NaN and a meter with no segments both light nothing.
    if (segments <= 0 || std::isnan(value))
        return 0;
    const double clamped = std::clamp(double(value), 0.0, 1.0);
    // The curve lifts quiet levels: 0.25 gives 0.25^0.55 ≈ 0.466, times 12 segments is 5.6, so 6
    // are lit.
    return int(std::lround(std::pow(clamped, 0.55) * segments));
}

QColor LevelMeter::segmentColor(int position, int lit, int segments, const Palette& palette)
{
    // A segment above the lit count shows as a faint outline of the stroke colour.
    if (position >= lit)
        return Palette::withOpacity(palette.stroke, 0.65);
    // The height fraction decides the band; max(…, 1) keeps a one-segment meter from dividing by
    // zero. With 12 segments, positions 10 and 11 are high, 8 and 9 mid, 0 to 7 low.
    const double f = double(position) / std::max(segments - 1, 1);
    if (f > 0.86)
        return palette.meterHigh;
    if (f > 0.68)
        return palette.meterMid;
    return palette.meterLow;
}

void LevelMeter::setLevel(float left, float right, bool animated)
{
    m_left = left;
    m_right = right;
    // The raw levels are stored even when the lit counts do not change.
    showLit(m_bars[0], litCount(left, m_segments), animated);
    showLit(m_bars[1], litCount(right, m_segments), animated);
}

void LevelMeter::showLit(Bar& bar, int lit, bool animated)
{
    if (!animated) {
        // Jumping ends any fade at once; only segments whose colour differs are repainted.
        bar.from = bar.to = lit;
        bar.progress = 1.0;
        updateChangedSegments();
        return;
    }
    // Same target as now: a fade under way keeps going and is not restarted.
    if (lit == bar.to)
        return;
    // A fade under way ends where it was going, and the new one starts from there; nothing is
    // repainted until the clock's next frame shows it.
    bar.from = bar.to;
    bar.to = lit;
    bar.progress = 0.0;
    MeterFrames& frames = MeterFrames::shared();
    bar.startTime = frames.now();
    // follow replaces this meter's frame, so both bars fading share one entry in the shared clock.
    frames.follow(this, [this](qint64 time) { return advanceFade(time); });
}

bool LevelMeter::advanceFade(qint64 time)
{
    bool fading = false;
    for (Bar& bar : m_bars) {
        if (bar.progress >= 1.0)
            continue;
        // Linear over Motion::meterMilliseconds (60): 30 ms after the start gives 0.5.
        bar.progress = std::clamp(qreal(time - bar.startTime) / Motion::meterMilliseconds, 0.0, 1.0);
        // Keeps asking for frames while any bar is still part way.
        fading = fading || bar.progress < 1.0;
    }
    // Runs on the last frame too, so the final colours are scheduled before the clock drops this
    // meter.
    updateChangedSegments();
    return fading;
}

QColor LevelMeter::shownColor(const Bar& bar, int index, const Palette& palette) const
{
    // Paths are stored top to bottom while colours are chosen from the bottom: with 12 segments
    // index 0 is position 11.
    const int position = m_segments - 1 - index;
    const QColor shown = segmentColor(position, bar.to, m_segments, palette);
    if (bar.progress >= 1.0)
        return shown;
    // A segment the fade does not change keeps its colour exactly (a mix of two equal colours
    // comes back in another colour spec, which would look like a change).
    const QColor was = segmentColor(position, bar.from, m_segments, palette);
    // Mixed by progress, so halfway through a fade a changed segment is half its old and half its
    // new colour.
    return was == shown ? shown : Palette::mix(was, shown, bar.progress);
}

void LevelMeter::updateChangedSegments()
{
    // A resize since the last layout makes the stored paths wrong, so they are rebuilt first.
    if (size() != m_laidOutSize)
        layOutSegments();
    const Palette& palette = Palette::of(this);
    const QRectF bounds(rect());
    QRect changed;
    for (std::size_t b = 0; b < m_bars.size(); ++b) {
        std::vector<QColor>& scheduled = m_scheduledColours[b];
        // New slots get an invalid QColor, which no valid colour equals, so each segment is
        // scheduled after a layout.
        scheduled.resize(m_segmentPaths[b].size());
        for (std::size_t i = 0; i < scheduled.size(); ++i) {
            // Segments of a meter too short for them fall outside it and are never painted.
            if (!m_segmentPaths[b][i].boundingRect().intersects(bounds))
                continue;
            const QColor colour = shownColor(m_bars[b], int(i), palette);
            if (colour == scheduled[i])
                continue;
            scheduled[i] = colour;
            // Dirty areas are joined into one rectangle covering every changed segment.
            changed |= m_segmentPaths[b][i].boundingRect().toAlignedRect();
        }
    }
    if (!changed.isEmpty())
        update(changed.adjusted(-1, -1, 1, 1));
}

void LevelMeter::paintEvent(QPaintEvent* event)
{
    if (size() != m_laidOutSize)
        layOutSegments();
    const Palette& palette = Palette::of(this);
    const QRect area = event->rect();
    QPainter painter(this);
    paintBackdrop(painter, area);
    painter.setRenderHint(QPainter::Antialiasing);
    for (std::size_t b = 0; b < m_bars.size(); ++b) {
        const std::vector<QPainterPath>& segments = m_segmentPaths[b];
        // A layout may have cleared the colours since they were last scheduled.
        m_scheduledColours[b].resize(segments.size());
        for (std::size_t i = 0; i < segments.size(); ++i) {
            // Most frames change a segment or two: the others are left as they are.
            if (!segments[i].boundingRect().intersects(area))
                continue;
            const QColor colour = shownColor(m_bars[b], int(i), palette);
            // Records what was painted, so the next updateChangedSegments compares against the
            // screen.
            m_scheduledColours[b][i] = colour;
            painter.fillPath(segments[i], colour);
        }
    }
    // Antialiasing covers only the segments; the backdrop above and overlay here are drawn without
    // it.
    painter.setRenderHint(QPainter::Antialiasing, false);
    paintOverlay(painter, area);
}

// Both hooks draw nothing here; subclasses override them.
void LevelMeter::paintBackdrop(QPainter&, const QRect&) {}

void LevelMeter::paintOverlay(QPainter&, const QRect&) {}

void LevelMeter::layOutSegments()
{
    // Recorded before clearing, so a meter with no segments is not laid out again on every call.
    m_laidOutSize = size();
    for (std::vector<QPainterPath>& paths : m_segmentPaths)
        paths.clear();
    for (std::vector<QColor>& colours : m_scheduledColours)
        colours.clear();
    if (m_segments == 0)
        return;
    // Example: height 100 and 10 segments give (100 − 13.5) / 10 = 8.65; the 1-pixel minimum makes
    // a too-short column taller than the meter.
    const qreal segmentHeight = std::max((height() - segmentSpacing * (m_segments - 1)) / m_segments, 1.0);
    const qreal columnHeight = segmentHeight * m_segments + segmentSpacing * (m_segments - 1);
    // Centres the column; for a column taller than the meter this is negative and the outer
    // segments fall outside.
    const qreal top = (height() - columnHeight) / 2.0;
    // Centres the pair; the width was rounded up, so this is at most half a pixel in.
    const qreal left = (width() - (2.0 * m_barWidth + barSpacing)) / 2.0;
    const std::array<qreal, 2> barLefts{left, left + m_barWidth + barSpacing};
    for (std::size_t bar = 0; bar < barLefts.size(); ++bar) {
        for (int i = 0; i < m_segments; ++i) {
            const QRectF rect(barLefts[bar], top + i * (segmentHeight + segmentSpacing), m_barWidth,
                              segmentHeight);
            // Each segment is a rounded rectangle of radius 0.8, stored as a path for fill and
            // bounds.
            m_segmentPaths[bar].push_back(RoundedShape::continuous(rect, 0.8).path());
        }
    }
}
