// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/ScrollRouter.h"

#include "KitWidgetTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ScrollRouterTest : public testing::Test {
protected:
    void TearDown() override { ScrollRouter::shared().setHandler(nullptr); }
    kittest::WheelCounter view;
    std::vector<double> deltas;
};

TEST_F(ScrollRouterTest, WithoutAHandlerWheelEventsReachTheViews)
{
    ScrollRouter::shared().beginHover([this](double dy) { deltas.push_back(dy); });
    ScrollRouter::shared().setHandler(nullptr);
    kittest::wheelPixels(view, {1, 1}, 4);
    EXPECT_EQ(view.wheels, 1);
    EXPECT_TRUE(deltas.empty());
}

TEST_F(ScrollRouterTest, AHandlerTakesEveryWheelEventAndNoViewSeesIt)
{
    ScrollRouter::shared().beginHover([this](double dy) { deltas.push_back(dy); });
    EXPECT_TRUE(ScrollRouter::shared().isMonitoring());
    kittest::wheelPixels(view, {1, 1}, -7);
    kittest::wheelNotches(view, {1, 1}, 2);
    EXPECT_EQ(view.wheels, 0);
    // Pixel deltas pass as they are; wheel notches count as the desktop's lines per notch.
    EXPECT_EQ(deltas, (std::vector<double>{-7.0, 2.0 * QApplication::wheelScrollLines()}));
}

TEST_F(ScrollRouterTest, ANewHoverReplacesTheHandler)
{
    int first = 0;
    ScrollRouter::shared().beginHover([&first](double) { ++first; });
    ScrollRouter::shared().beginHover([this](double dy) { deltas.push_back(dy); });
    kittest::wheelPixels(view, {1, 1}, 3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(deltas, std::vector<double>{3.0});
}

// A row rebuilt under the pointer deletes its control without a leave event.
TEST_F(ScrollRouterTest, AControlDeletedUnderThePointerTakesOneMoreWheelEventAndThenLetsGo)
{
    auto control = std::make_unique<QObject>();
    ScrollRouter::shared().beginHover(control.get(), [this](double dy) { deltas.push_back(dy); });
    kittest::wheelPixels(view, {1, 1}, 2);
    control.reset();
    kittest::wheelPixels(view, {1, 1}, 3);
    EXPECT_FALSE(ScrollRouter::shared().handler());
    kittest::wheelPixels(view, {1, 1}, 4);
    EXPECT_EQ(deltas, std::vector<double>{2.0});
    EXPECT_EQ(view.wheels, 1);
}

} // namespace
