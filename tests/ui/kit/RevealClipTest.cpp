// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/RevealClip.h"

#include "KitWidgetTesting.h"

#include <QGraphicsEffect>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// The side inset and the duration of the reveal animation, in points and milliseconds.
constexpr int inset = 8;
constexpr int milliseconds = 180;

class Block : public QWidget {
public:
    using QWidget::QWidget;
    // Content with a fixed natural height of 40, which the clip's open height is built from.
    QSize sizeHint() const override { return {100, 40}; }
};

// Creates a clip 200 wide and closed, with a Block as its child content. The QPointer turns null
// once the clip deletes the content.
struct Opened {
    RevealClip clip{inset, milliseconds};
    QPointer<QWidget> content;
    Opened()
    {
        clip.resize(200, 0);
        content = new Block(&clip);
        clip.setContent(content);
    }
};

TEST(RevealClip, OpensToTheContentAndInsetSlidingAndFadingOnlyWhileItMoves)
{
    kittest::ManualAnimationDriver clock;
    Opened opened;
    RevealClip& clip = opened.clip;
    // The clip opens with animation, and at 90 ms it is partway: taller than 0 and shorter than
    // 48.
    clip.reveal(true, true);
    clock.advanceBy(milliseconds / 2);
    // The inset is added once to the height: 40 + 8 = 48.
    const int block = 40 + inset;
    EXPECT_GT(clip.height(), 0);
    EXPECT_LT(clip.height(), block);
    // Under the row above, coming down: its bottom edge shows first.
    EXPECT_LT(opened.content->y(), 0);
    EXPECT_NE(opened.content->graphicsEffect(), nullptr);

    // A further 180 ms lands past the end, so the final state is checked: progress 1 and a height
    // of 48. The content then spans the width less the inset on each side, 200 − 16 = 184, and the
    // graphics effect has been removed.
    clock.advanceBy(milliseconds);
    EXPECT_EQ(clip.progress(), 1.0);
    EXPECT_EQ(clip.height(), block);
    EXPECT_EQ(opened.content->geometry(), QRect(inset, 0, 200 - 2 * inset, 40));
    EXPECT_EQ(opened.content->graphicsEffect(), nullptr);
}

// Closing deletes the content, whether at once or after the animation. Reopening before the close
// ends keeps it, at the full open height.
TEST(RevealClip, DropsItsContentOnlyOnceClosed)
{
    struct Case {
        const char* name;
        bool animated;
        bool reopenedMidway;
        bool kept;
    };
    const Case cases[] = {
        {"at once", false, false, false},
        {"animated", true, false, false},
        {"reopened while closing", true, true, true},
    };
    for (const Case& c : cases) {
        kittest::ManualAnimationDriver clock;
        Opened opened;
        RevealClip& clip = opened.clip;
        // The clip opens without animation, so every case starts from the open state.
        clip.reveal(true, false);
        clip.reveal(false, c.animated);
        if (c.animated) {
            clock.advanceBy(milliseconds / 2);
            EXPECT_FALSE(opened.content.isNull()) << c.name;
            if (c.reopenedMidway)
                clip.reveal(true, true);
            // Twice the duration is long enough for the close, or the reopening, to finish.
            clock.advanceBy(milliseconds * 2);
        }
        EXPECT_EQ(opened.content.isNull(), !c.kept) << c.name;
        EXPECT_EQ(clip.content() != nullptr, c.kept) << c.name;
        EXPECT_EQ(clip.height(), c.kept ? 40 + inset : 0) << c.name;
    }
}

} // namespace
