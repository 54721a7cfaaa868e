// SPDX-License-Identifier: GPL-3.0-or-later
#include "LevelMeter.h"

#include "Motion.h"
#include "Palette.h"
#include "RoundedShape.h"

#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

constexpr qreal barSpacing = 2.0;
constexpr qreal segmentSpacing = 1.5;

QColor mix(const QColor& from, const QColor& to, qreal t)
{
    const auto lerp = [t](float a, float b) { return float(a + (b - a) * t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()),
                            lerp(from.blueF(), to.blueF()), lerp(from.alphaF(), to.alphaF()));
}

} // namespace

LevelMeter::LevelMeter(StereoLevel level, qreal barWidth, qreal height, int segments, QWidget* parent)
    : QWidget(parent), m_level(level), m_barWidth(barWidth), m_segments(std::max(segments, 0))
{
    setFixedSize(int(std::ceil(2.0 * barWidth + barSpacing)), int(std::ceil(height)));
    m_bars[0].from = m_bars[0].to = litCount(level.left, m_segments);
    m_bars[1].from = m_bars[1].to = litCount(level.right, m_segments);
    for (Bar& bar : m_bars) {
        bar.animation = new QVariantAnimation(this);
        bar.animation->setDuration(Motion::meterMilliseconds);
        bar.animation->setEasingCurve(QEasingCurve::Linear);
        bar.animation->setStartValue(0.0);
        bar.animation->setEndValue(1.0);
        connect(bar.animation, &QVariantAnimation::valueChanged, this,
                [this, &bar](const QVariant& progress) {
                    bar.progress = progress.toReal();
                    update();
                });
    }
}

int LevelMeter::litCount(float value, int segments)
{
    if (segments <= 0 || std::isnan(value))
        return 0;
    const double clamped = std::clamp(double(value), 0.0, 1.0);
    return int(std::lround(std::pow(clamped, 0.55) * segments));
}

QColor LevelMeter::segmentColor(int position, int lit, int segments, const Palette& palette)
{
    if (position >= lit)
        return Palette::withOpacity(palette.stroke, 0.65);
    const double f = double(position) / std::max(segments - 1, 1);
    if (f > 0.86)
        return palette.meterHigh;
    if (f > 0.68)
        return palette.meterMid;
    return palette.meterLow;
}

void LevelMeter::setLevel(StereoLevel level, bool animated)
{
    m_level = level;
    showLit(m_bars[0], litCount(level.left, m_segments), animated);
    showLit(m_bars[1], litCount(level.right, m_segments), animated);
}

void LevelMeter::showLit(Bar& bar, int lit, bool animated)
{
    if (!animated) {
        const bool changed = lit != bar.to || bar.progress < 1.0;
        bar.animation->stop();
        bar.from = bar.to = lit;
        bar.progress = 1.0;
        if (changed)
            update();
        return;
    }
    if (lit == bar.to)
        return;
    bar.from = bar.to;
    bar.to = lit;
    bar.progress = 0.0;
    bar.animation->stop();
    bar.animation->start();
    update();
}

void LevelMeter::paintEvent(QPaintEvent*)
{
    if (size() != m_laidOutSize)
        layOutSegments();
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintBar(painter, m_bars[0], m_segmentPaths[0], palette);
    paintBar(painter, m_bars[1], m_segmentPaths[1], palette);
}

void LevelMeter::layOutSegments()
{
    m_laidOutSize = size();
    for (std::vector<QPainterPath>& paths : m_segmentPaths)
        paths.clear();
    if (m_segments == 0)
        return;
    const qreal segmentHeight = std::max((height() - segmentSpacing * (m_segments - 1)) / m_segments, 1.0);
    const qreal columnHeight = segmentHeight * m_segments + segmentSpacing * (m_segments - 1);
    const qreal top = (height() - columnHeight) / 2.0;
    const qreal left = (width() - (2.0 * m_barWidth + barSpacing)) / 2.0;
    const std::array<qreal, 2> barLefts{left, left + m_barWidth + barSpacing};
    for (std::size_t bar = 0; bar < barLefts.size(); ++bar) {
        for (int i = 0; i < m_segments; ++i) {
            const QRectF rect(barLefts[bar], top + i * (segmentHeight + segmentSpacing), m_barWidth,
                              segmentHeight);
            m_segmentPaths[bar].push_back(RoundedShape::continuous(rect, 0.8).path());
        }
    }
}

void LevelMeter::paintBar(QPainter& painter, const Bar& bar, const std::vector<QPainterPath>& segments,
                          const Palette& palette) const
{
    for (int i = 0; i < int(segments.size()); ++i) {
        const int position = m_segments - 1 - i;
        const QColor shown = segmentColor(position, bar.to, m_segments, palette);
        const QColor colour = bar.progress >= 1.0 ? shown
                                                  : mix(segmentColor(position, bar.from, m_segments, palette),
                                                        shown, bar.progress);
        painter.fillPath(segments[std::size_t(i)], colour);
    }
}
