// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/Fader.h"

#include "KitWidgetTesting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/ScrollRouter.h"
#include "ui/kit/ThemedRoot.h"

#include <gtest/gtest.h>

#include <QVBoxLayout>

#include <cstdlib>
#include <vector>

namespace {

// A fader 111 wide (100 points of travel) and 20 tall over a value the test owns.
class FaderTest : public testing::Test {
protected:
    void TearDown() override { ScrollRouter::shared().setHandler(nullptr); }

    std::unique_ptr<Fader> make(float lower, float upper, Fader::Role accent = &Palette::accent,
                                float step = 0.01f)
    {
        auto fader = std::make_unique<Fader>(FloatBinding{[this] { return value; },
                                                          [this](float v) {
                                                              value = v;
                                                              ++writes;
                                                          }},
                                             lower, upper, accent, step, 20.0);
        fader->setFixedWidth(111);
        fader->setOnEditingChanged([this](bool editing) { editing_.push_back(editing); });
        return fader;
    }

    float value = 0.25f;
    int writes = 0;
    std::vector<bool> editing_;
    const QPointF centre{55.5, 10.0};
};

TEST_F(FaderTest, APressPutsTheThumbCentreUnderThePointer)
{
    const std::pair<qreal, float> cases[] = {{0, 0.0f},    {5.5, 0.0f},   {30.5, 0.25f},
                                             {55.5, 0.5f}, {105.5, 1.0f}, {200, 1.0f}};
    auto fader = make(0.0f, 1.0f);
    for (const auto& [x, expected] : cases) {
        kittest::press(*fader, {x, 10});
        EXPECT_FLOAT_EQ(value, expected) << x;
        kittest::release(*fader, {x, 10});
    }

    auto volume = make(-18.0f, 6.0f);
    kittest::press(*volume, {55.5, 10});
    EXPECT_FLOAT_EQ(value, -6.0f);
}

TEST_F(FaderTest, ADragReportsItsStartOnceAndItsEnd)
{
    auto fader = make(0.0f, 1.0f);
    kittest::press(*fader, {20, 10});
    EXPECT_TRUE(fader->isDragging());
    kittest::dragTo(*fader, {45.5, 10});
    EXPECT_FLOAT_EQ(value, 0.4f);
    kittest::dragTo(*fader, {-30, 10});
    EXPECT_FLOAT_EQ(value, 0.0f);
    kittest::release(*fader, {-30, 10});
    EXPECT_FALSE(fader->isDragging());
    EXPECT_EQ(editing_, (std::vector<bool>{true, false}));
}

TEST_F(FaderTest, AnEmptyRangeSetsItsBoundAndKeepsTheThumbAtTheStart)
{
    value = 3.0f;
    auto fader = make(3.0f, 3.0f);
    kittest::press(*fader, {80, 10});
    EXPECT_FLOAT_EQ(value, 3.0f);
    kittest::release(*fader, {80, 10});
    const QImage image = kittest::render(*fader);
    const Palette& palette = Palette::dark();
    EXPECT_TRUE(kittest::near(image.pixelColor(80, 10), palette.canvasDeep))
        << image.pixelColor(80, 10).name(QColor::HexArgb).toStdString();
    EXPECT_FALSE(kittest::near(image.pixelColor(5, 10), palette.canvasDeep));
}

TEST_F(FaderTest, TheWheelMovesByAQuarterStepOfTheRangePerUnitAndStopsAtTheEnds)
{
    auto fader = make(0.0f, 1.0f);
    kittest::enter(*fader, centre);
    kittest::wheelPixels(*fader, centre, 4);
    EXPECT_FLOAT_EQ(value, 0.26f);
    kittest::wheelPixels(*fader, centre, -8);
    EXPECT_FLOAT_EQ(value, 0.24f);
    value = 0.995f;
    kittest::wheelPixels(*fader, centre, 4);
    EXPECT_FLOAT_EQ(value, 1.0f);
    kittest::wheelPixels(*fader, centre, 4);
    EXPECT_FLOAT_EQ(value, 1.0f);

    kittest::leave(*fader);
    const int writesBefore = writes;
    QWidget elsewhere;
    kittest::wheelPixels(elsewhere, {1, 1}, 4);
    EXPECT_EQ(writes, writesBefore);
}

// Rows are rebuilt while the pointer rests on them; a fader that goes away without a leave event must
// not keep the wheel from the list.
TEST_F(FaderTest, AFaderRemovedUnderThePointerLetsTheWheelGo)
{
    kittest::WheelCounter list;
    auto fader = make(0.0f, 1.0f);
    kittest::enter(*fader, centre);
    fader.reset();
    kittest::wheelPixels(list, {1, 1}, 4);
    kittest::wheelPixels(list, {1, 1}, 4);
    EXPECT_GE(list.wheels, 1);

    auto hidden = make(0.0f, 1.0f);
    hidden->show();
    kittest::enter(*hidden, centre);
    hidden->hide();
    list.wheels = 0;
    kittest::wheelPixels(list, {1, 1}, 4);
    EXPECT_EQ(list.wheels, 1);
    EXPECT_FLOAT_EQ(value, 0.25f);
}

// The wheel over a fader inside a scrolling list must never scroll the list, even when the fader
// does not take it.
TEST_F(FaderTest, ADisabledFaderChangesNothingButStillSwallowsTheWheel)
{
    kittest::WheelCounter list;
    auto* layout = new QVBoxLayout(&list);
    auto owned = make(0.0f, 1.0f);
    Fader* fader = owned.release();
    layout->addWidget(fader);
    list.resize(140, 40);
    value = 0.5f;
    const QImage enabledLook = kittest::render(*fader);

    fader->setEnabled(false);
    kittest::press(*fader, {90, 10});
    kittest::release(*fader, {90, 10});
    kittest::enter(*fader, centre);
    kittest::wheelPixels(*fader, centre, 40);
    EXPECT_FLOAT_EQ(value, 0.5f);
    EXPECT_EQ(writes, 0);
    EXPECT_TRUE(editing_.empty());
    EXPECT_EQ(list.wheels, 0);

    // The fill under the track fades to 0.35; the empty part of the track is unchanged.
    const QImage disabledLook = kittest::render(*fader);
    const Palette& palette = Palette::dark();
    const QColor fillStart = Palette::withOpacity(palette.accent, 0.75);
    EXPECT_TRUE(
        kittest::near(enabledLook.pixelColor(1, 10), kittest::composite(fillStart, palette.canvasDeep), 6));
    EXPECT_TRUE(kittest::near(disabledLook.pixelColor(1, 10),
                              kittest::composite(Palette::withOpacity(fillStart, 0.35), palette.canvasDeep),
                              6))
        << disabledLook.pixelColor(1, 10).name(QColor::HexArgb).toStdString();
    EXPECT_EQ(disabledLook.pixelColor(78, 10), enabledLook.pixelColor(78, 10));
}

TEST_F(FaderTest, TheFillRunsToTheThumbInTheRoleOfTheSchemeInForce)
{
    value = 0.5f;
    struct Case {
        Fader::Role accent;
        ThemedRoot::ColorScheme scheme;
    };
    const Case cases[] = {
        {&Palette::accent, ThemedRoot::ColorScheme::Dark},
        {&Palette::warm, ThemedRoot::ColorScheme::Dark},
        // The role is read at paint time: the owner hands nothing over when the scheme changes.
        {&Palette::warm, ThemedRoot::ColorScheme::Light},
    };
    for (const Case& c : cases) {
        ThemedRoot root;
        root.setColorScheme(c.scheme);
        Fader* fader = make(0.0f, 1.0f, c.accent).release();
        fader->setParent(&root);
        const Palette& palette = root.themePalette();
        const QColor expected = palette.*c.accent;
        const QImage image = kittest::render(*fader);
        // Near the start the gradient is the colour at 0.75 over the track.
        EXPECT_TRUE(
            kittest::near(image.pixelColor(1, 10),
                          kittest::composite(Palette::withOpacity(expected, 0.75), palette.canvasDeep), 6))
            << image.pixelColor(1, 10).name(QColor::HexArgb).toStdString();
        // Past the thumb the track is empty.
        EXPECT_TRUE(kittest::near(image.pixelColor(78, 10), palette.canvasDeep));
        // The thumb (x 50 to 61) stands out from the track: light on the dark scheme, dark on the light.
        EXPECT_GT(std::abs(image.pixelColor(55, 10).lightness() - palette.canvasDeep.lightness()), 80);
    }
}

TEST_F(FaderTest, FourTicksStandBetweenFiveEqualGaps)
{
    value = 0.0f;
    auto fader = make(0.0f, 1.0f);
    fader->setFixedWidth(114);
    const QImage image = kittest::render(*fader);
    const QColor tick =
        kittest::composite(Palette::withOpacity(Palette::dark().strokeStrong, 0.55), QColor(0, 0, 0, 0));
    // Gaps of (114 − 4) / 5 = 22: marks at x 22, 45, 68 and 91, standing above the track.
    for (int x : {22, 45, 68, 91})
        EXPECT_TRUE(kittest::near(image.pixelColor(x, 6), tick, 8))
            << x << " " << image.pixelColor(x, 6).name(QColor::HexArgb).toStdString();
    EXPECT_EQ(image.pixelColor(33, 6).alpha(), 0);
    EXPECT_EQ(image.pixelColor(21, 6).alpha(), 0);
}

TEST_F(FaderTest, TheThumbGrowsWhileDraggingWithAnEaseOut)
{
    kittest::ManualAnimationDriver clock;
    value = 0.5f;
    auto fader = make(0.0f, 1.0f);
    const QImage rest = kittest::render(*fader);
    kittest::press(*fader, centre);
    clock.advanceBy(200);
    const QImage dragging = kittest::render(*fader);
    // Scaled by 1.06 about its centre, the 11-wide thumb spills about a third of a point further.
    EXPECT_LT(rest.pixelColor(49, 10).lightness(), dragging.pixelColor(49, 10).lightness());
    kittest::release(*fader, centre);
    clock.advanceBy(200);
    EXPECT_EQ(kittest::render(*fader), rest);
}

} // namespace
