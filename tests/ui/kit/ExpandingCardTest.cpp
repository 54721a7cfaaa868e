// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/ExpandingCard.h"

#include "KitWidgetTesting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/RevealClip.h"

#include <QLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The detail sits this far inside the card, so the open card is 50 + 40 + 8 tall.
constexpr int inset = 8;
// The opening animation's length: half of it is mid-way, and twice it is surely finished.
constexpr int milliseconds = 180;

// A part that paints nothing, so the card's fill shows through it.
class Block : public QWidget {
public:
    Block(QSize size, QWidget* parent) : QWidget(parent), m_size(size) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};

class Card : public ExpandingCard {
public:
    // The head is 200 × 50, so the closed card is exactly that size.
    Card() : ExpandingCard(10.0, inset, milliseconds)
    {
        head = new Block({200, 50}, this);
        setHead(head);
        resize(200, 50);
    }
    // Gives the clip a 100 × 40 detail, reveals it with or without animation, then activates the
    // layout so sizeHint counts the detail before the card is resized to it.
    void open(bool animated)
    {
        clip()->setContent(new Block({100, 40}, clip()));
        clip()->reveal(true, animated);
        layout()->activate();
        resize(width(), sizeHint().height());
    }
    // Kept so tests can read the head's geometry and sample pixels inside it.
    QWidget* head = nullptr;
};

QColor fillOf(Card& card)
{
    // Samples the middle of the head, where the Block paints nothing, so the pixel is the card's
    // own fill.
    return kittest::render(card).pixelColor(card.width() / 2, card.head->height() / 2);
}

TEST(ExpandingCard, FillAndBorderRiseAtOnceWithTheHoverAndByDegreesWithTheOpening)
{
    const Palette& p = Palette::dark();
    const QColor openBorder = Palette::withOpacity(p.accent, 0.35);
    struct Case {
        const char* name;
        bool hovered;
        int openMilliseconds; // -1 closed
        // Expected colours are functions of the palette and the clip's progress, so cases with a
        // running animation compare against the blend at its actual progress.
        QColor (*fill)(const Palette&, qreal progress);
        QColor (*border)(const Palette&, const QColor& open, qreal progress);
    };
    const auto surface = [](const Palette& palette, qreal) { return palette.surface; };
    const auto raised = [](const Palette& palette, qreal) { return palette.surfaceRaised; };
    const auto blended = [](const Palette& palette, qreal t) {
        return Palette::mix(palette.surface, palette.surfaceRaised, t);
    };
    const auto stroke = [](const Palette& palette, const QColor&, qreal) { return palette.stroke; };
    const auto blendedBorder = [](const Palette& palette, const QColor& open, qreal t) {
        return Palette::mix(palette.stroke, open, t);
    };
    // Hover raises the fill at once whatever the progress, while opening blends surface toward
    // surfaceRaised by progress; the border blends from stroke toward accent at 0.35 only with the
    // opening and ignores hover.
    const Case cases[] = {
        {"at rest", false, -1, surface, stroke},
        {"hovered", true, -1, raised, stroke},
        {"opening", false, milliseconds / 2, blended, blendedBorder},
        {"hovered while opening", true, milliseconds / 2, raised, blendedBorder},
        {"open", false, milliseconds * 2, raised, blendedBorder},
    };
    for (const Case& c : cases) {
        // The driver is declared before the card, so it outlives the card and the card's
        // animations advance only when the test moves the clock.
        kittest::ManualAnimationDriver clock;
        Card card;
        if (c.hovered)
            kittest::enter(card, {5, 5});
        EXPECT_EQ(card.isHovering(), c.hovered) << c.name;
        if (c.openMilliseconds >= 0) {
            card.open(true);
            clock.advanceBy(c.openMilliseconds);
        }
        const qreal progress = card.clip()->progress();
        // Only the half-way case requires progress strictly between 0 and 1, which proves the
        // blend is checked mid-way rather than at either end.
        if (c.openMilliseconds == milliseconds / 2) {
            EXPECT_GT(progress, 0.0) << c.name;
            EXPECT_LT(progress, 1.0) << c.name;
        }
        const QColor fill = c.fill(p, progress);
        EXPECT_EQ(card.fillColour(), fill) << c.name;
        EXPECT_EQ(card.borderColour(), c.border(p, openBorder, progress)) << c.name;
        // A tolerance of 2 allows for rounding when the fill is painted.
        EXPECT_TRUE(kittest::near(fillOf(card), fill, 2))
            << c.name << " " << fillOf(card).name(QColor::HexArgb).toStdString();
    }
}

TEST(ExpandingCard, TheDetailOpensUnderTheHead)
{
    Card card;
    card.open(false);
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    // 50 for the head, 40 for the detail and 8 for the inset make 98.
    EXPECT_EQ(card.height(), 50 + 40 + inset);
    EXPECT_EQ(card.head->geometry(), QRect(0, 0, 200, 50));
    // The clip spans the full width under the head, holding the 40-tall detail plus the inset, 48
    // in all.
    EXPECT_EQ(card.clip()->geometry(), QRect(0, 50, 200, 40 + inset));
}

// A hover moves nothing, so only the card itself can ask for the paint that shows the new fill.
TEST(ExpandingCard, RepaintsWhenTheHoverChanges)
{
    Card card;
    card.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&card));
    // The pointer may rest where the window showed.
    kittest::leave(card);
    // Painting now clears any update already pending, so paints counted below come only from the
    // hover change.
    card.repaint();
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                ++paints;
            // Returning false lets the paint go on to the card.
            return false;
        }
    } counter;
    card.installEventFilter(&counter);
    for (const bool hovered : {true, false}) {
        // The count is reset for each direction, so entering and leaving must each cause a paint
        // of their own.
        counter.paints = 0;
        if (hovered)
            kittest::enter(card, {5, 5});
        else
            kittest::leave(card);
        // The paint arrives through the event loop, so the test waits up to a second for it.
        EXPECT_TRUE(QTest::qWaitFor([&counter] { return counter.paints > 0; }, 1000))
            << (hovered ? "entered" : "left");
    }
}

} // namespace
