// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/ScrollBarStyle.h"

#include "KitWidgetTesting.h"

#include "ui/kit/Palette.h"
#include "ui/kit/ThemedRoot.h"

#include <gtest/gtest.h>

#include <QScrollBar>

namespace {

// A bar 200 points long over a range of 0…600 with a page of 200: the handle is a quarter of it.
class ScrollBarStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bar = new QScrollBar(Qt::Vertical);
        root = std::make_unique<ThemedRoot>(bar);
        ScrollBarStyle::apply(*bar);
        bar->setRange(0, 600);
        bar->setPageStep(200);
        root->resize(ScrollBarStyle::extent, 200);
        root->show();
    }

    // The colour at `y` on the bar's centre line, over the canvas it stands on.
    QColor colourAt(int y)
    {
        const QImage image = kittest::render(*bar);
        return kittest::composite(image.pixelColor(bar->width() / 2, y), root->themePalette().canvas);
    }

    QScrollBar* bar = nullptr;
    std::unique_ptr<ThemedRoot> root;
};

TEST_F(ScrollBarStyleTest, TheHandleRunsTheWholeLengthWithoutArrowButtons)
{
    struct Case {
        int value;
        int inside;  // a point within the handle
        int outside; // a point on the track only
    };
    // Handle 50 long: 0…50 at the top, 150…200 at the end of the range.
    for (const Case c : {Case{0, 4, 60}, Case{600, 196, 140}}) {
        SCOPED_TRACE(c.value);
        bar->setValue(c.value);
        const QColor handle = root->themePalette().textTertiary;
        EXPECT_TRUE(kittest::near(colourAt(c.inside), handle, 3)) << colourAt(c.inside).name().toStdString();
        EXPECT_FALSE(kittest::near(colourAt(c.outside), handle, 20));
    }
}

TEST_F(ScrollBarStyleTest, AClickOnTheTrackPagesAndTheEndsAreNoButtons)
{
    kittest::click(*bar, QPointF(5, 190));
    EXPECT_EQ(bar->value(), 200) << "a page down";
    bar->setValue(300);
    kittest::click(*bar, QPointF(5, 2));
    EXPECT_EQ(bar->value(), 100) << "the top end pages up, it is no arrow";
}

} // namespace
