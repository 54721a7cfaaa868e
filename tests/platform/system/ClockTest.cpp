// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/Clock.h"
#include "platform/system/MainQueue.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <thread>

using namespace std::chrono_literals;

TEST(ManualClockTest, SleepsMoveTimeInsteadOfBlocking)
{
    ManualClock clock;
    const auto start = clock.now();
    // On ManualClock, sleepFor adds its 20 ms to now() instead of blocking, and it counts as one
    // sleep. Together with advance(1s) that gives 20 + 1000 = 1020 ms.
    clock.sleepFor(20ms);
    clock.advance(1s);
    EXPECT_EQ(clock.now() - start, 1020ms);
    EXPECT_EQ(clock.sleepCount(), 1);
}
