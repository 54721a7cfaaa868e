// SPDX-License-Identifier: GPL-3.0-or-later
// The kit's controls under the keyboard, with real key and mouse events to a shown, active window:
// Tab in reading order, the focus ring in the accent, the faders' keys and a wheel notch as one key
// step, and buttons and chips pressed with Space, Return and Enter.

#include "KitWidgetTesting.h"
#include "ui/kit/BandFader.h"
#include "ui/kit/Fader.h"
#include "ui/kit/FocusOrder.h"
#include "ui/kit/GlyphButton.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/ScrollRouter.h"
#include "ui/kit/SegmentedChips.h"
#include "ui/kit/ThemedRoot.h"

#include <gtest/gtest.h>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A window whose Tab goes in reading order, as the popup's and the settings window's do.
class ReadingWindow : public QWidget {
protected:
    // Replaces Qt's chain, which follows creation order, with FocusOrder's choice of the next
    // control.
    bool focusNextPrevChild(bool next) override { return FocusOrder::moveFocus(this, next); }
};

class KeyboardTest : public testing::Test {
protected:
    // Clears the shared router's handler so a fader entered in one test cannot keep the wheel in
    // the next.
    void TearDown() override { ScrollRouter::shared().setHandler(nullptr); }

    // Real key events reach only an active window, so the helper waits until the window is active
    // before any keys are sent.
    void showActive(QWidget& window)
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        // No control holds the focus yet, as when the popup opens: the first Tab reaches the first.
        window.setFocus();
    }

    // Whether the ring's accent shows along the top edge of `control`, clear of a fader's thumb.
    static bool showsRing(QWidget& control)
    {
        // Looks for the accent, with a tolerance of 40, in a 3 × 2 strip at the top edge starting
        // 10 in, away from where a fader's thumb is drawn.
        return kittest::containsColour(kittest::render(control), QRect(10, 0, 3, 2), Palette::dark().accent,
                                       40);
    }

    // The values the tests' faders read and write through their bindings.
    float volume = 0.5f;
    float gain = 0.0f;
};

TEST_F(KeyboardTest, TabVisitsTheControlsInReadingOrderWhateverOrderTheyWereMadeIn)
{
    ReadingWindow window;
    auto* grid = new QGridLayout(&window);
    // Made bottom right first, laid out as a two-by-two grid of buttons, with a label between.
    auto* d = new PlainButton(QStringLiteral("d"), 11, QFont::Medium, &Palette::textPrimary);
    auto* c = new PlainButton(QStringLiteral("c"), 11, QFont::Medium, &Palette::textPrimary);
    auto* b = new GlyphButton(QStringLiteral("power"), 11, false, &Palette::accent, std::nullopt, nullptr);
    auto* a = new GlyphButton(QStringLiteral("power"), 11, false, &Palette::accent, std::nullopt, nullptr);
    // The buttons are made in the order d, c, b, a, so creation-order Tab would go backwards.
    grid->addWidget(d, 1, 1);
    grid->addWidget(c, 1, 0);
    grid->addWidget(b, 0, 1);
    grid->addWidget(a, 0, 0);
    showActive(window);

    // Five Tabs visit a, b, c, d and then wrap back to a.
    const QList<QWidget*> expected{a, b, c, d, a};
    for (QWidget* next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift+Tab from a wraps back to d.
    EXPECT_EQ(QApplication::focusWidget(), d);
}

TEST_F(KeyboardTest, TheRingShowsForTheKeyboardsFocusOnlyAndInTheAccent)
{
    ReadingWindow window;
    window.resize(200, 40);
    auto* row = new QHBoxLayout(&window);
    auto* fader = new Fader(FloatBinding{[this] { return volume; }, [this](float v) { volume = v; }}, 0.0f,
                            1.0f, &Palette::accent, 0.01f, 14);
    auto* button =
        new GlyphButton(QStringLiteral("power"), 11, false, &Palette::accent, std::nullopt, nullptr);
    row->addWidget(fader, 1);
    row->addWidget(button);
    showActive(window);
    // Nothing has focus yet, so no ring shows.
    EXPECT_FALSE(showsRing(*fader));

    // A click focuses the fader without a ring; the first key shows it.
    QTest::mouseClick(fader, Qt::LeftButton, {}, QPoint(fader->width() / 2, 7));
    EXPECT_TRUE(fader->hasFocus());
    EXPECT_FALSE(showsRing(*fader));
    // A key press switches the fader to the keyboard's focus, and the ring appears.
    QTest::keyClick(fader, Qt::Key_Right);
    EXPECT_TRUE(showsRing(*fader));

    QTest::keyClick(fader, Qt::Key_Tab);
    EXPECT_TRUE(button->hasFocus());
    // Tab moves the ring with the focus, off the fader and onto the button.
    EXPECT_FALSE(showsRing(*fader));
    EXPECT_TRUE(showsRing(*button));
}

TEST_F(KeyboardTest, AFaderJustDraggedTakesTheArrowsPageKeysAndEnds)
{
    ReadingWindow window;
    auto* layout = new QVBoxLayout(&window);
    auto* fader = new Fader(FloatBinding{[this] { return volume; }, [this](float v) { volume = v; }}, 0.0f,
                            1.0f, &Palette::accent, 0.01f, 14);
    fader->setFixedWidth(111);
    layout->addWidget(fader);
    showActive(window);

    // Press, drag and release leave the fader focused. With 111 points of width, 100 of travel and
    // the thumb centre 5.5 in, x 55 gives (55 − 5.5) / 100 = 0.495.
    QTest::mousePress(fader, Qt::LeftButton, {}, QPoint(30, 7));
    QTest::mouseMove(fader, QPoint(55, 7));
    QTest::mouseRelease(fader, Qt::LeftButton, {}, QPoint(55, 7));
    ASSERT_TRUE(fader->hasFocus());
    ASSERT_NEAR(volume, 0.495f, 1e-6f);

    struct Case {
        Qt::Key key;
        float expected;
    };
    // Arrows move by the 0.01 step and Up equals Right, page keys move by 0.1, and End and Home
    // jump to the bounds. From 0.495: 0.505, 0.515, back to 0.505 and 0.495, up a page to 0.595
    // and back down, then 1.0, which Right cannot pass, then 0.0, which Down cannot pass.
    const Case cases[] = {{Qt::Key_Right, 0.505f}, {Qt::Key_Up, 0.515f},     {Qt::Key_Left, 0.505f},
                          {Qt::Key_Down, 0.495f},  {Qt::Key_PageUp, 0.595f}, {Qt::Key_PageDown, 0.495f},
                          {Qt::Key_End, 1.0f},     {Qt::Key_Right, 1.0f},    {Qt::Key_Home, 0.0f},
                          {Qt::Key_Down, 0.0f}};
    for (const Case& c : cases) {
        QTest::keyClick(fader, c.key);
        // Sums of float steps drift slightly, hence the tolerance of 1e-5.
        EXPECT_NEAR(volume, c.expected, 1e-5f) << int(c.key);
    }

    // Steps of its own: the equaliser's headroom in decibels.
    fader->setRange(-18.0f, 6.0f);
    // 0.5 per arrow and 3 per page: 0 + 0.5 = 0.5, then 0.5 − 3 = −2.5.
    fader->setKeySteps(0.5f, 3.0f);
    volume = 0.0f;
    QTest::keyClick(fader, Qt::Key_Up);
    EXPECT_FLOAT_EQ(volume, 0.5f);
    QTest::keyClick(fader, Qt::Key_PageDown);
    EXPECT_FLOAT_EQ(volume, -2.5f);
}

TEST_F(KeyboardTest, ABandFaderMovesByHalfADecibelAndThreeAPage)
{
    ReadingWindow window;
    auto* layout = new QVBoxLayout(&window);
    auto* band = new BandFader(250.0f, FloatBinding{[this] { return gain; }, [this](float g) { gain = g; }},
                               -18.0f, 18.0f, true, 72.0);
    layout->addWidget(band);
    showActive(window);
    // The band is the window's only control, so the first Tab reaches it.
    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(band->hasFocus());

    struct Case {
        Qt::Key key;
        float expected;
    };
    // Arrows move by 0.5 dB and page keys by 3: 0.5, 1.0, 0.5, 3.5, 0.5. End reaches 18, which Up
    // cannot pass, and Home reaches −18, which Left cannot pass.
    const Case cases[] = {{Qt::Key_Up, 0.5f},     {Qt::Key_Right, 1.0f},    {Qt::Key_Down, 0.5f},
                          {Qt::Key_PageUp, 3.5f}, {Qt::Key_PageDown, 0.5f}, {Qt::Key_End, 18.0f},
                          {Qt::Key_Up, 18.0f},    {Qt::Key_Home, -18.0f},   {Qt::Key_Left, -18.0f}};
    for (const Case& c : cases) {
        QTest::keyClick(band, c.key);
        EXPECT_FLOAT_EQ(gain, c.expected) << int(c.key);
    }
    const QImage image = kittest::render(*band);
    // After the keyboard's moves, the accent must show somewhere inside the track.
    EXPECT_TRUE(kittest::containsColour(image, band->trackArea().toRect(), Palette::dark().accent, 40));
}

// One notch of a mouse wheel is one arrow key; a touchpad's pixels stay fine.
TEST_F(KeyboardTest, AWheelNotchMovesAFaderByOneKeyStep)
{
    // The fader is never shown; the wheel events go straight to it once the pointer has entered.
    auto fader =
        std::make_unique<Fader>(FloatBinding{[this] { return volume; }, [this](float v) { volume = v; }},
                                0.0f, 1.0f, &Palette::accent, 0.01f, 14);
    fader->setFixedWidth(111);
    const QPointF middle(55.5, 7);
    kittest::enter(*fader, middle);
    // One notch is the 0.01 arrow step, so 0.51; three notches down give 0.48. Two pixels are half
    // a quarter step: 0.48 + 0.005 = 0.485.
    kittest::wheelNotches(*fader, middle, 1);
    EXPECT_FLOAT_EQ(volume, 0.51f);
    kittest::wheelNotches(*fader, middle, -3);
    EXPECT_FLOAT_EQ(volume, 0.48f);
    kittest::wheelPixels(*fader, middle, 2);
    EXPECT_FLOAT_EQ(volume, 0.485f);

    auto band = std::make_unique<BandFader>(
        32.0f, FloatBinding{[this] { return gain; }, [this](float g) { gain = g; }}, -18.0f, 18.0f, true,
        72.0);
    // The pointer is placed on the band's track before any wheel is sent there.
    const QPointF track(17.0, band->trackArea().center().y());
    kittest::enter(*band, track);
    kittest::hoverMove(*band, track);
    kittest::wheelNotches(*band, track, 2);
    // Two notches of the 0.5 dB arrow step give 1.0; five pixels down then take 0.4, which is 0.08
    // a pixel, leaving 0.6.
    EXPECT_FLOAT_EQ(gain, 1.0f);
    kittest::wheelPixels(*band, track, -5);
    EXPECT_NEAR(gain, 0.6f, 1e-6f);
}

TEST_F(KeyboardTest, SpaceReturnAndEnterPressAButtonAndChooseAChip)
{
    ReadingWindow window;
    auto* layout = new QVBoxLayout(&window);
    // The glyph button adds 1 and the plain button adds 10, so one total tells which button each
    // key reached.
    int presses = 0;
    auto* glyph = new GlyphButton(QStringLiteral("power"), 11, false, &Palette::accent, std::nullopt,
                                  [&] { ++presses; });
    auto* plain = new PlainButton(QStringLiteral("Reset"), 11, QFont::Medium, &Palette::textPrimary);
    QObject::connect(plain, &QAbstractButton::clicked, [&] { presses += 10; });
    QString chosen;
    // Three chips named by themselves, with b chosen at the start.
    auto* chips = new SegmentedChips<QString>(
        {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}, [](const QString& s) { return s; },
        QStringLiteral("b"), [&](const QString& s) { chosen = s; });
    layout->addWidget(glyph);
    layout->addWidget(plain);
    layout->addWidget(chips);
    showActive(window);

    QTest::keyClick(&window, Qt::Key_Tab);
    ASSERT_TRUE(glyph->hasFocus());
    QTest::keyClick(glyph, Qt::Key_Space);
    QTest::keyClick(glyph, Qt::Key_Return);
    QTest::keyClick(glyph, Qt::Key_Enter, Qt::KeypadModifier);
    // Space, Return and keypad Enter each press the glyph button once.
    EXPECT_EQ(presses, 3);
    QTest::keyClick(glyph, Qt::Key_Tab);
    QTest::keyClick(plain, Qt::Key_Return);
    // Return on the plain button adds its 10: 3 + 10 = 13.
    EXPECT_EQ(presses, 13);

    // The chips: the ring starts on the chosen one and the arrows move it.
    QTest::keyClick(plain, Qt::Key_Tab);
    ASSERT_TRUE(chips->hasFocus());
    // Chip 1 is b, the one chosen.
    EXPECT_EQ(chips->focusedChip(), 1);
    QTest::keyClick(chips, Qt::Key_Right);
    // The first Right reaches c and the second stays there, so the arrows stop at the last chip
    // rather than wrapping.
    QTest::keyClick(chips, Qt::Key_Right);
    QTest::keyClick(chips, Qt::Key_Space);
    EXPECT_EQ(chosen, QStringLiteral("c"));
    QTest::keyClick(chips, Qt::Key_Left);
    QTest::keyClick(chips, Qt::Key_Left);
    QTest::keyClick(chips, Qt::Key_Left);
    // Three Lefts from c stop at a, the first chip, and Return chooses it.
    QTest::keyClick(chips, Qt::Key_Return);
    EXPECT_EQ(chosen, QStringLiteral("a"));
    const QRect first = chips->chipRects().front().toAlignedRect();
    // The ring shows in the accent over the first chip, where the focus now is.
    EXPECT_TRUE(kittest::containsColour(kittest::render(*chips), first, Palette::dark().accent, 40));
}

} // namespace
