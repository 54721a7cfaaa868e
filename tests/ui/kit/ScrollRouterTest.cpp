// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/ScrollRouter.h"

#include "KitWidgetTesting.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// Pixels and notches of one delta.
using Seen = std::pair<double, double>;

class ScrollRouterTest : public testing::Test {
protected:
    // Clearing the handler after each test matters because the router is shared by the whole
    // process; a handler still set would capture `this` of a destroyed fixture and take the wheel
    // events of the next test.
    void TearDown() override { ScrollRouter::shared().setHandler(nullptr); }
    kittest::WheelCounter view;
    std::vector<Seen> deltas;
    // Stores each delta as a (pixels, notches) pair, so a test can compare the whole sequence it
    // saw against a list of expected pairs.
    ScrollRouter::Handler record = [this](const ScrollRouter::Delta& d) {
        deltas.emplace_back(d.pixels, d.notches);
    };
};

TEST_F(ScrollRouterTest, WithoutAHandlerWheelEventsReachTheViews)
{
    ScrollRouter::shared().beginHover(record);
    // beginHover installs `record`, and setHandler(nullptr) removes it again; the one wheel event
    // must then reach the view and leave `deltas` empty.
    ScrollRouter::shared().setHandler(nullptr);
    kittest::wheelPixels(view, {1, 1}, 4);
    EXPECT_EQ(view.wheels, 1);
    EXPECT_TRUE(deltas.empty());
}

TEST_F(ScrollRouterTest, AHandlerTakesEveryWheelEventAndNoViewSeesIt)
{
    ScrollRouter::shared().beginHover(record);
    // The router reports that it is monitoring as soon as a hover has begun.
    EXPECT_TRUE(ScrollRouter::shared().isMonitoring());
    kittest::wheelPixels(view, {1, 1}, -7);
    kittest::wheelNotches(view, {1, 1}, 2);
    EXPECT_EQ(view.wheels, 0);
    // Pixel deltas pass as they are; a mouse wheel's as notches, whatever the desktop's lines per notch.
    EXPECT_EQ(deltas, (std::vector<Seen>{{-7.0, 0.0}, {0.0, 2.0}}));
}

TEST_F(ScrollRouterTest, ANewHoverReplacesTheHandler)
{
    int first = 0;
    // This first handler only counts its calls; the second beginHover replaces it before any wheel
    // event, so its count must stay at zero.
    ScrollRouter::shared().beginHover([&first](const ScrollRouter::Delta&) { ++first; });
    ScrollRouter::shared().beginHover(record);
    kittest::wheelPixels(view, {1, 1}, 3);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(deltas, (std::vector<Seen>{{3.0, 0.0}}));
}

// A row rebuilt under the pointer deletes its control without a leave event.
TEST_F(ScrollRouterTest, AControlDeletedUnderThePointerTakesOneMoreWheelEventAndThenLetsGo)
{
    auto control = std::make_unique<QObject>();
    // The handler is tied to `control`, and deleting that object without a leave event is the case
    // under test.
    ScrollRouter::shared().beginHover(control.get(), record);
    kittest::wheelPixels(view, {1, 1}, 2);
    control.reset();
    // This first event after the deletion goes neither to `record` nor to the view, and it drops
    // the handler; the next event, with 4 pixels, reaches the view.
    kittest::wheelPixels(view, {1, 1}, 3);
    EXPECT_FALSE(ScrollRouter::shared().handler());
    kittest::wheelPixels(view, {1, 1}, 4);
    // Only the delta sent while the control was alive was recorded, and the view counted just the
    // final event.
    EXPECT_EQ(deltas, (std::vector<Seen>{{2.0, 0.0}}));
    EXPECT_EQ(view.wheels, 1);
}

} // namespace
