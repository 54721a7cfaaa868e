// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/panel/EQCurveCanvas.h"

#include "audio/eq/EQBands.h"
#include "audio/eq/EQCurve.h"
#include "ui/kit/KitWidgetTesting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/ScrollRouter.h"
#include "ui/kit/ThemedRoot.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <utility>
#include <vector>

namespace {

using Edit = std::pair<int, float>;

// A plot 512 wide, so a position on the axis times the width is exact, inside a canvas half a
// handle (3.5 points) wider on either side; 84 tall with a range of ±20 dB, as the editor has it:
// 2.1 points per dB.
constexpr double plotLeft = 3.5;
constexpr double plotWidth = 512.0;
constexpr int canvasWidth = 519;

class EQCurveCanvasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        canvas.resize(canvasWidth, 84);
        canvas.setOnEditBand([this](int band, float gain) { edits.emplace_back(band, gain); });
    }

    double bandX(int band) const
    {
        const float position = std::log(EQBands::frequencies[band] / 32.0f) / std::log(16000.0f / 32.0f);
        return plotLeft + plotWidth * double(position);
    }

    EQCurveCanvas canvas{20.0f};
    std::vector<Edit> edits;
};

TEST_F(EQCurveCanvasTest, GainsAndFrequenciesMapOntoTheCanvas)
{
    struct Case {
        double gain;
        double y;
    };
    for (const Case c : {Case{0, 42}, Case{20, 0}, Case{-20, 84}, Case{10, 21}, Case{-6, 54.6}}) {
        SCOPED_TRACE(c.gain);
        EXPECT_NEAR(canvas.yForGain(c.gain), c.y, 1e-9);
    }
    EXPECT_DOUBLE_EQ(canvas.centreY(), 42.0);
    EXPECT_NEAR(canvas.pointsPerDB(), 2.1, 1e-12);

    struct FrequencyCase {
        float frequency;
        double x;
        double tolerance;
    };
    for (const FrequencyCase c : {FrequencyCase{32, 3.5, 1e-9}, FrequencyCase{16000, 515.5, 1e-3},
                                  FrequencyCase{715.5f, 259.5, 0.05}}) {
        SCOPED_TRACE(c.frequency);
        EXPECT_NEAR(canvas.xForFrequency(c.frequency), c.x, c.tolerance);
    }
}

TEST_F(EQCurveCanvasTest, TheGainUnderThePointerIsClampedToTheBandRange)
{
    struct Case {
        double y;
        float gain;
    };
    // The edges stand for ±20 dB, but a band only goes to ±18 dB.
    for (const Case c : {Case{42, 0}, Case{21, 10}, Case{63, -10}, Case{0, 18}, Case{84, -18}, Case{-40, 18},
                         Case{200, -18}, Case{4.2, 18}}) {
        SCOPED_TRACE(c.y);
        EXPECT_NEAR(canvas.gainAtY(c.y), c.gain, 1e-5);
    }
}

TEST_F(EQCurveCanvasTest, ThePointerPicksTheNearestBandOnTheLogarithmicAxis)
{
    struct Case {
        const char* where;
        double x;
        int band;
    };
    std::vector<Case> cases{{"far left", -30, 0},
                            {"canvas edge", 0, 0},
                            {"plot edge", plotLeft, 0},
                            {"plot's right edge", plotLeft + plotWidth, 9},
                            {"canvas's right edge", canvasWidth, 9},
                            {"far right", 900, 9}};
    for (int band = 0; band < EQBands::count; ++band)
        cases.push_back({"on a band", bandX(band), band});
    for (int band = 0; band + 1 < EQBands::count; ++band) {
        // Halfway belongs to the lower band; a hair beyond it to the upper one.
        const double middle = (bandX(band) + bandX(band + 1)) / 2.0;
        cases.push_back({"halfway", middle, band});
        cases.push_back({"past halfway", middle + 0.01, band + 1});
        cases.push_back({"before halfway", middle - 0.01, band});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.where << " x=" << c.x);
        EXPECT_EQ(canvas.bandAtX(c.x), c.band);
    }
}

TEST_F(EQCurveCanvasTest, APressEditsAtOnceAndADragSendsEveryMoveAsAnAbsoluteValue)
{
    kittest::press(canvas, QPointF(bandX(5), 21));
    ASSERT_EQ(edits, (std::vector<Edit>{{5, 10.0f}}));

    // Across the midpoint between the 1 kHz and 2 kHz bands, then off the top edge.
    kittest::dragTo(canvas, QPointF(bandX(5) + 10, 42));
    kittest::dragTo(canvas, QPointF(bandX(6) - 5, 63));
    kittest::dragTo(canvas, QPointF(bandX(6), -100));
    kittest::release(canvas, QPointF(bandX(6), -100));
    EXPECT_EQ(edits, (std::vector<Edit>{{5, 10.0f}, {5, 0.0f}, {6, -10.0f}, {6, 18.0f}}));

    // Moving with no button down edits nothing.
    kittest::hoverMove(canvas, QPointF(bandX(2), 10));
    EXPECT_EQ(edits.size(), 4u);
}

TEST_F(EQCurveCanvasTest, WithoutAnEditCallbackPressesDoNothing)
{
    canvas.setOnEditBand(nullptr);
    kittest::press(canvas, QPointF(100, 10));
    kittest::dragTo(canvas, QPointF(200, 20));
    kittest::release(canvas, QPointF(200, 20));
    EXPECT_TRUE(edits.empty());
}

TEST_F(EQCurveCanvasTest, TheWheelOverTheCurveIsSwallowedUntilThePointerLeaves)
{
    for (bool editable : {true, false}) {
        SCOPED_TRACE(editable);
        kittest::WheelCounter list;
        auto* layout = new QVBoxLayout(&list);
        auto* curve = new EQCurveCanvas(20.0f);
        std::vector<Edit> curveEdits;
        if (editable)
            curve->setOnEditBand([&](int band, float gain) { curveEdits.emplace_back(band, gain); });
        layout->addWidget(curve);
        list.resize(512, 84);
        list.show();

        const QPointF inside(100, 40);
        kittest::enter(*curve, inside);
        kittest::hoverMove(*curve, inside);
        kittest::wheelNotches(*curve, inside, 3);
        kittest::wheelPixels(*curve, inside, -40);
        EXPECT_EQ(list.wheels, 0);
        EXPECT_TRUE(curveEdits.empty());

        kittest::leave(*curve);
        kittest::wheelNotches(list, QPointF(5, 5), 1);
        EXPECT_EQ(list.wheels, 1);
        EXPECT_FALSE(ScrollRouter::shared().handler());
    }
}

TEST_F(EQCurveCanvasTest, SpectrumBarsFillTheirSlotsLessOnePoint)
{
    const QColor background(0, 0, 0);
    const auto bottomRow = [&](const std::vector<float>& spectrum) {
        canvas.setSpectrum(spectrum);
        QImage image = kittest::render(canvas);
        // Read over black so the faint bars are easy to tell from nothing.
        QImage onBlack(image.size(), QImage::Format_ARGB32_Premultiplied);
        onBlack.fill(background);
        QPainter(&onBlack).drawImage(0, 0, image);
        return onBlack;
    };

    const QImage empty = bottomRow({});
    const QImage full = bottomRow(std::vector<float>(40, 1.0f));
    // Slots of 12.8 points from the plot's edge, bars of 11.8: the middle of every slot is lit, the
    // point before the next slot is not. Read one row above the bottom, below the lowest grid line.
    const int y = 82;
    for (int bar = 0; bar < 40; ++bar) {
        SCOPED_TRACE(bar);
        const int middle = int(plotLeft + bar * 12.8 + 6.0);
        const int gap = int(std::floor(plotLeft + (bar + 1) * 12.8 - 0.5));
        const int lit = full.pixelColor(middle, y).green();
        EXPECT_GT(lit, empty.pixelColor(middle, y).green() + 30) << "bar drawn";
        if (bar < 39) {
            EXPECT_LT(full.pixelColor(gap, y).green(), lit * 0.6) << "gap kept";
        }
    }
}

TEST_F(EQCurveCanvasTest, BypassDimsTheStrokeAndHandlesButNotTheArea)
{
    EQSettings boosted = EQSettings::flat();
    boosted.gains[5] = 12.0f;
    const auto colourAt = [&](bool enabled, QPointF point) {
        EQSettings settings = boosted;
        settings.isEnabled = enabled;
        canvas.setSettings(settings);
        return kittest::render(canvas).pixelColor(int(std::floor(point.x())), int(std::floor(point.y())));
    };

    // The handle ring of the 1 kHz band sits 12 dB up: its left edge, on the ring's line, over the
    // handle's opaque fill.
    const QPointF ring(bandX(5) - 2.8, canvas.yForGain(12));
    EXPECT_GT(colourAt(true, ring).red(), colourAt(false, ring).red() + 100);

    // The stroke between the two lowest bands, where the curve lies on the 0 dB line.
    const QPointF line(30, 42);
    EXPECT_GT(colourAt(true, line).alpha(), colourAt(false, line).alpha() + 80);

    // Inside the area, well below the stroke: the same fill either way.
    const QPointF area(bandX(5), canvas.yForGain(4));
    EXPECT_TRUE(kittest::near(colourAt(true, area), colourAt(false, area), 2));
}

TEST_F(EQCurveCanvasTest, TheFirstAndLastHandlesShowWholeCircles)
{
    EQSettings raised = EQSettings::flat();
    raised.gains[0] = 12.0f;
    raised.gains[9] = 12.0f;
    canvas.setSettings(raised);
    const QImage image = kittest::render(canvas);
    const double y = canvas.yForGain(12);
    for (int band : {0, 9}) {
        SCOPED_TRACE(band);
        const double x = canvas.xForFrequency(EQBands::frequencies[band]);
        EXPECT_GE(x - 3.5, 0.0);
        EXPECT_LE(x + 3.5, double(canvas.width()));
        // Four points on the ring, above and below the curve, which runs level through the handle.
        for (const QPointF offset : {QPointF(-2, -2), QPointF(-2, 2), QPointF(2, -2), QPointF(2, 2)}) {
            const QPoint point(int(std::floor(x + offset.x())), int(std::floor(y + offset.y())));
            SCOPED_TRACE(testing::Message() << "at " << point.x() << ", " << point.y());
            ASSERT_TRUE(image.rect().contains(point));
            EXPECT_GT(image.pixelColor(point).red(), 120) << "the ring's warm colour";
        }
    }
}

TEST_F(EQCurveCanvasTest, AChangeOfSchemeOrSettingsRedrawsTheKeptLayers)
{
    auto* curve = new EQCurveCanvas(20.0f);
    ThemedRoot root(curve);
    root.resize(canvasWidth, 84);
    const QPoint zeroLine(30, 42);
    const auto colourAt = [&](QPoint point) { return kittest::render(root).pixelColor(point); };

    const QColor dark = colourAt(zeroLine);
    root.setColorScheme(ThemedRoot::ColorScheme::Light);
    const QColor light = colourAt(zeroLine);
    // The stroke's colour; its edge pixels are not quite opaque.
    EXPECT_TRUE(kittest::near(QColor(dark.rgb()), Palette::dark().warm, 8)) << dark.name().toStdString();
    EXPECT_TRUE(kittest::near(QColor(light.rgb()), Palette::light().warm, 8)) << light.name().toStdString();

    // A band raised moves its handle: the old place shows the line again, the new one the handle.
    const QPoint handle(int(bandX(5)), 42);
    const QPoint raised(int(bandX(5)), int(curve->yForGain(12)));
    const QColor before = colourAt(raised);
    EQSettings settings = EQSettings::flat();
    settings.gains[5] = 12.0f;
    curve->setSettings(settings);
    EXPECT_FALSE(kittest::near(colourAt(raised), before, 8));
    EXPECT_TRUE(kittest::near(colourAt(raised), Palette::light().canvas, 8)) << "the handle's fill";
    EXPECT_FALSE(kittest::near(colourAt(handle), Palette::light().canvas, 8));
}

} // namespace
