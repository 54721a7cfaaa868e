// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A stereo level meter: two segmented bars, left channel first, each showing a linear peak (1.0 being
// full scale), lit from the bottom on a curve
// (level^0.55) that gives quiet signals room, and coloured low, mid and high by height. A change of
// lit count fades the changed segments over 0.06 s. There is no peak hold: the engine decays peaks.
//
// A new level repaints this meter only, never its neighbours, so it can follow the engine's
// 20 updates a second; and within it only the segments whose colour changes, in the frames of the
// clock all meters share (MeterFrames). A subclass may paint a backdrop under the segments
// and a layer over them in the same pass.

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <array>
#include <vector>

struct Palette;

class LevelMeter : public QWidget {
    Q_OBJECT
public:
    LevelMeter(float left, float right, qreal barWidth, qreal height, int segments,
               QWidget* parent = nullptr);

    // Shows the two peaks, fading the changed segments; `animated` false jumps straight to them,
    // so a meter that comes into view shows the current level at once.
    void setLevel(float left, float right, bool animated = true);
    float left() const { return m_left; }
    float right() const { return m_right; }
    int segments() const { return m_segments; }

    // Segments lit for one channel's peak: the nearest integer to clamp(v, 0, 1)^0.55 · segments.
    static int litCount(float value, int segments);
    // The colour of the segment `position` places up from the bottom.
    static QColor segmentColor(int position, int lit, int segments, const Palette& palette);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Painted under and over the segments within `area`, with the painter of the same pass.
    virtual void paintBackdrop(QPainter& painter, const QRect& area);
    virtual void paintOverlay(QPainter& painter, const QRect& area);

private:
    // One bar's fade from the lit count it showed to the one it shows next.
    struct Bar {
        int from = 0;
        int to = 0;
        qreal progress = 1.0;
        qint64 startTime = 0;
    };

    void showLit(Bar& bar, int lit, bool animated);
    // One frame of the shared meter clock at `time`: the fades move on and the segments they
    // change are repainted. False once no bar fades any more.
    bool advanceFade(qint64 time);
    void layOutSegments();
    QColor shownColor(const Bar& bar, int index, const Palette& palette) const;
    // Schedules a repaint of the segments whose colour differs from the last one scheduled.
    void updateChangedSegments();

    float m_left;
    float m_right;
    qreal m_barWidth;
    int m_segments;
    std::array<Bar, 2> m_bars;
    // Each bar's segment outlines, top to bottom, for the size they were laid out at: the meter
    // repaints many times a second and its geometry only changes with its size.
    std::array<std::vector<QPainterPath>, 2> m_segmentPaths;
    QSize m_laidOutSize;
    // The colour each segment was last scheduled to show, top to bottom per bar.
    std::array<std::vector<QColor>, 2> m_scheduledColours;
};
