// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/LevelMeter.h"

#include "KitWidgetTesting.h"
#include "ui/kit/Palette.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QHBoxLayout>
#include <QPaintEvent>
#include <QWindow>

#include <limits>

namespace {

// The table pins the curve's edges: zero, negative and NaN levels light nothing, as does a meter
// of zero or negative segments, while any level at or above 1 lights them all. For a single
// segment, the threshold for lighting it lies between 0.28 and 0.2837. Half the level lights 10 of
// 14 segments, not 7, so the curve is not linear.
TEST(LevelMeter, LitCountFollowsThePowerCurve)
{
    struct Case {
        float level;
        int segments;
        int lit;
    };
    const Case cases[] = {
        {0.0f, 14, 0},  {1.0f, 14, 14},  {2.5f, 14, 14}, {0.5f, 14, 10},
        {-0.3f, 14, 0}, {0.2837f, 1, 1}, {0.28f, 1, 0},  {std::numeric_limits<float>::quiet_NaN(), 14, 0},
        {1.0f, 0, 0},   {1.0f, -3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelMeter::litCount(c.level, c.segments), c.lit) << c.level << " of " << c.segments;
}

TEST(LevelMeter, SegmentColoursByHeight)
{
    const Palette& p = Palette::dark();
    // With all 14 lit, positions 0 to 8 take the low colour, 9 to 11 the mid colour and 12 and 13
    // the high colour. A segment at or above the lit count is unlit and drawn as the stroke at
    // 0.65 opacity, which the second call checks by passing the position itself as the lit count.
    for (int position = 0; position < 14; ++position) {
        const QColor expected = position >= 12 ? p.meterHigh : position >= 9 ? p.meterMid : p.meterLow;
        EXPECT_EQ(LevelMeter::segmentColor(position, 14, 14, p), expected) << position;
        EXPECT_EQ(LevelMeter::segmentColor(position, position, 14, p), Palette::withOpacity(p.stroke, 0.65));
    }
    // A meter of a single segment still lights it in the low colour, so the mid and high bands do
    // not crowd out the only segment.
    EXPECT_EQ(LevelMeter::segmentColor(0, 1, 1, p), p.meterLow);
}

// Two 3-wide bars of 14 segments in 60 points: segments of (60 − 19.5) / 14 ≈ 2.89, 1.5 apart,
// the bottom one (position 0) from 57.1 to 60.
class LevelMeterPixels : public testing::Test {
protected:
    static int segmentMiddle(int position)
    {
        // For example, position 0 gives int(60 − 1.446) = 58, and position 13 gives int(60 − 39.05
        // − 19.5) = 1. The int() cast truncates toward the top, which still lands inside a segment
        // about 2.9 points tall.
        return int(60.0 - (position + 0.5) * 2.892857 - position * 1.5);
    }
    // The left channel is at 0.5 and the right at 0, so by the first test positions 0 to 9 of the
    // left bar are lit and the whole right bar is unlit.
    LevelMeter meter{0.5f, 0.0f, 3.0, 60.0, 14};
    const Palette& palette = Palette::dark();
};

TEST_F(LevelMeterPixels, BarsLightFromTheBottomLeftChannelFirst)
{
    // The two 3-point bars take 6 of the 8 points of width, and the height is the given 60.
    EXPECT_EQ(meter.size(), QSize(8, 60));
    const QImage image = kittest::render(meter);
    const QColor unlit = Palette::withOpacity(palette.stroke, 0.65);
    // These are columns inside the left and the right bar.
    const int left = 1;
    const int right = 6;
    EXPECT_TRUE(kittest::near(image.pixelColor(left, segmentMiddle(0)), palette.meterLow));
    // Position 9 is the tenth and last lit segment, so it falls in the mid band. Position 10 is
    // the first unlit one.
    EXPECT_TRUE(kittest::near(image.pixelColor(left, segmentMiddle(9)), palette.meterMid));
    EXPECT_TRUE(kittest::near(image.pixelColor(left, segmentMiddle(10)), unlit));
    EXPECT_TRUE(kittest::near(image.pixelColor(right, segmentMiddle(0)), unlit));
    // The gap between the two bottom segments, 55.6 to 57.1.
    EXPECT_EQ(image.pixelColor(left, 56).alpha(), 0);
}

// The meter's own clock is installed before the level changes, so the fade runs only as the test
// moves it.
TEST_F(LevelMeterPixels, ANewLevelFadesTheChangedSegmentsIn)
{
    kittest::ManualMeterClock clock;
    // Raising the right channel from 0 to 1 changes every right segment. The top one, position 13,
    // is checked because it ends in the high colour.
    meter.setLevel(0.5f, 1.0f);
    clock.advanceBy(30);
    const QColor halfway = kittest::render(meter).pixelColor(6, segmentMiddle(13));
    // At 30 ms the top segment is partly faded in. At 70 ms it is fully faded in, so the fade ends
    // somewhere between the two.
    EXPECT_GT(halfway.alpha(), 40);
    EXPECT_LT(halfway.alpha(), 220);
    clock.advanceBy(40);
    EXPECT_TRUE(kittest::near(kittest::render(meter).pixelColor(6, segmentMiddle(13)), palette.meterHigh));
    // Once every fade is done, the shared frame clock must stop running.
    EXPECT_FALSE(MeterFrames::shared().isRunning()) << "a finished fade still asks for frames";
}

// Twenty updates a second must not repaint the row around the meter, nor the meter's segments
// that keep their colour.
TEST(LevelMeter, ANewLevelRepaintsTheChangedSegmentsAlone)
{
    // Counts the paint events the sibling receives, so any repaint that spills into the row shows
    // up.
    class PaintCounter : public QWidget {
    public:
        int paints = 0;

    protected:
        bool event(QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            return QWidget::event(event);
        }
    };
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* sibling = new PaintCounter;
    sibling->setFixedSize(30, 30);
    auto* meter = new LevelMeter(0.0f, 0.0f, 3.0, 30.0, 14);
    layout->addWidget(sibling);
    layout->addWidget(meter);
    QRegion meterPainted;
    // Adds up the region of each paint event sent to the meter. Returning false lets the meter
    // still paint.
    class Spy : public QObject {
    public:
        QRegion* painted;
        explicit Spy(QRegion* p) : painted(p) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                *painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } spy(&meterPainted);
    meter->installEventFilter(&spy);
    row.show();
    // Shown, exposed and painted whole before the level changes.
    QDeadlineTimer deadline(5000);
    // Waits up to 5 s for the window to be exposed and the meter to be painted once.
    while (!(row.windowHandle() && row.windowHandle()->isExposed() && !meterPainted.isEmpty()) &&
           !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(meterPainted.isEmpty()) << "the meter was never painted";
    // Flushes updates left over from showing, so that only repaints caused by the new level land
    // in the region measured below.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    // Starts the measurement from an empty region.
    meterPainted = QRegion();
    kittest::ManualMeterClock clock;
    const int siblingPaints = sibling->paints;

    // The left bar rises from dark to its lower half; the right bar stays dark.
    meter->setLevel(0.2f, 0.0f);
    // A hundred milliseconds covers the fade, as the fade test shows.
    clock.advanceBy(100);
    EXPECT_FALSE(meterPainted.isEmpty());
    EXPECT_EQ(sibling->paints, siblingPaints);
    const QRect painted = meterPainted.boundingRect();
    // The painted region must stay in the left half, where the changed bar is.
    EXPECT_LT(painted.right(), meter->width() / 2 + 1) << "the unchanged right bar was repainted";
    // At 0.2 only the lowest segments light, so the region must start below the top third.
    EXPECT_GT(painted.top(), meter->height() / 3) << "the unchanged top segments were repainted";
}

} // namespace
