// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stereo level meter: two segmented bars, left channel first, lit from the bottom on a curve
// (level^0.55) that gives quiet signals room, and coloured low, mid and high by height. A change of
// lit count fades the changed segments over 0.06 s. There is no peak hold: the engine decays peaks.
//
// A new level repaints this meter only, never its neighbours, so it can follow the engine's
// 20 updates a second.

#include "audio/render/StereoLevel.h"

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <array>
#include <vector>

class QVariantAnimation;
struct Palette;

class LevelMeter : public QWidget {
    Q_OBJECT
public:
    LevelMeter(StereoLevel level, qreal barWidth, qreal height, int segments, QWidget* parent = nullptr);

    // Shows `level`, fading the changed segments; `animated` false jumps straight to it, so a
    // meter that comes into view shows the current level at once.
    void setLevel(StereoLevel level, bool animated = true);
    StereoLevel level() const { return m_level; }
    int segments() const { return m_segments; }

    // Segments lit for one channel's peak: the nearest integer to clamp(v, 0, 1)^0.55 · segments.
    static int litCount(float value, int segments);
    // The colour of the segment `position` places up from the bottom.
    static QColor segmentColor(int position, int lit, int segments, const Palette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One bar's fade from the lit count it showed to the one it shows next.
    struct Bar {
        int from = 0;
        int to = 0;
        qreal progress = 1.0;
        QVariantAnimation* animation = nullptr;
    };

    void showLit(Bar& bar, int lit, bool animated);
    void layOutSegments();
    void paintBar(QPainter& painter, const Bar& bar, const std::vector<QPainterPath>& segments,
                  const Palette& palette) const;

    StereoLevel m_level;
    qreal m_barWidth;
    int m_segments;
    std::array<Bar, 2> m_bars;
    // Each bar's segment outlines, top to bottom, for the size they were laid out at: the meter
    // repaints many times a second and its geometry only changes with its size.
    std::array<std::vector<QPainterPath>, 2> m_segmentPaths;
    QSize m_laidOutSize;
};
