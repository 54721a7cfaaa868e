// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/BandFader.h"

#include "KitWidgetTesting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/ScrollRouter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Band 5 (1 kHz) with a 72-point track: 61 points of travel around the middle at 36.
class BandFaderTest : public testing::Test {
protected:
    void TearDown() override { ScrollRouter::shared().setHandler(nullptr); }

    std::unique_ptr<BandFader> make(bool active = true)
    {
        auto fader = std::make_unique<BandFader>(
            1000.0f, FloatBinding{[this] { return gain; }, [this](float g) { gain = g; }}, -18.0f, 18.0f,
            active, 72.0);
        fader->setOnEditingChanged([this](bool editing) { editing_.push_back(editing); });
        return fader;
    }

    // A point at height `y` of the track area.
    static QPointF onTrack(const BandFader& fader, qreal y) { return {17.0, fader.trackArea().top() + y}; }

    float gain = 0.0f;
    std::vector<bool> editing_;
};

TEST_F(BandFaderTest, APressSetsTheGainOfThatHeight)
{
    auto fader = make();
    EXPECT_EQ(fader->width(), 34);
    EXPECT_EQ(fader->trackArea().height(), 72.0);
    const std::pair<qreal, float> cases[] = {{0, 18.0f}, {5.5, 18.0f},   {20.75, 9.0f},
                                             {36, 0.0f}, {66.5, -18.0f}, {72, -18.0f}};
    for (const auto& [y, expected] : cases) {
        kittest::press(*fader, onTrack(*fader, y));
        EXPECT_NEAR(gain, expected, 1e-5f) << y;
        kittest::release(*fader, onTrack(*fader, y));
    }
    EXPECT_EQ(editing_.size(), 2 * std::size(cases));

    // The texts above and below the track do not take the pointer.
    gain = 3.0f;
    kittest::press(*fader, {17, 2});
    EXPECT_EQ(gain, 3.0f);
}

TEST_F(BandFaderTest, AnInactiveEqualiserStillEditsButIsDimmedAsOneLayer)
{
    auto fader = make(false);
    kittest::press(*fader, onTrack(*fader, 36 - 15.25));
    kittest::dragTo(*fader, onTrack(*fader, -40));
    EXPECT_FLOAT_EQ(gain, 18.0f);
    kittest::release(*fader, onTrack(*fader, -40));
    EXPECT_EQ(editing_, (std::vector<bool>{true, false}));

    // The thumb's middle is opaque when active and at 0.45 when not; the track does not show through.
    gain = 0.0f;
    const QPoint thumbMiddle = onTrack(*fader, 36).toPoint() + QPoint(6, 0);
    EXPECT_NEAR(kittest::render(*fader).pixelColor(thumbMiddle).alphaF(), 0.45, 0.01);
    fader->setActive(true);
    EXPECT_EQ(kittest::render(*fader).pixelColor(thumbMiddle).alpha(), 255);
}

TEST_F(BandFaderTest, TheThumbStandsAtTheGainAndTheBarRunsFromTheZeroLine)
{
    gain = 9.0f;
    auto fader = make();
    const QImage image = kittest::render(*fader);
    const Palette& palette = Palette::dark();
    // 9 dB puts the thumb 15.25 above the middle: its 9-point body spans 16.25 to 25.25.
    EXPECT_GT(image.pixelColor(onTrack(*fader, 20.75).toPoint() + QPoint(7, 0)).lightness(), 150);
    EXPECT_LT(image.pixelColor(onTrack(*fader, 30).toPoint() + QPoint(7, 0)).lightness(), 60);
    // Between thumb and zero line the warm bar lies over the track.
    const QColor bar = kittest::composite(Palette::withOpacity(palette.warm, 0.75), palette.canvas);
    EXPECT_TRUE(kittest::near(image.pixelColor(onTrack(*fader, 30).toPoint()), bar, 4));
    EXPECT_TRUE(kittest::near(image.pixelColor(onTrack(*fader, 45).toPoint()), palette.canvas, 4));
}

TEST_F(BandFaderTest, TheWheelOverTheTrackMovesTheGainUpToTheRangeEnds)
{
    auto fader = make(false);
    const QPointF track = onTrack(*fader, 36);
    kittest::enter(*fader, track);
    kittest::hoverMove(*fader, track);
    kittest::wheelPixels(*fader, track, 10);
    EXPECT_NEAR(gain, 0.8f, 1e-6f);
    gain = 17.5f;
    kittest::wheelPixels(*fader, track, 10);
    EXPECT_FLOAT_EQ(gain, 18.0f);

    // Over the labels the wheel is not the fader's.
    kittest::hoverMove(*fader, {17, 2});
    EXPECT_FALSE(ScrollRouter::shared().handler());
}

TEST_F(BandFaderTest, TheValueTextTurnsWarmFromFiveHundredthsOfADecibel)
{
    const Palette& palette = Palette::dark();
    const QRect valueText(0, 0, 34, 10);
    for (const auto& [value, colour, other] : {std::tuple{0.04f, palette.textTertiary, palette.warm},
                                               std::tuple{0.05f, palette.warm, palette.textTertiary},
                                               std::tuple{-0.05f, palette.warm, palette.textTertiary}}) {
        gain = value;
        auto fader = make();
        const QImage image = kittest::render(*fader);
        EXPECT_TRUE(kittest::containsColour(image, valueText, colour, 12)) << value;
        EXPECT_FALSE(kittest::containsColour(image, valueText, other, 12)) << value;
    }
}

} // namespace
