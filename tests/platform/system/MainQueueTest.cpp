// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/MainQueue.h"
#include "platform/system/Clock.h"
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>
#include <thread>

using namespace std::chrono_literals;

TEST(MainQueueTest, TasksPostedFromAnotherThreadRunOnTheMainThread)
{
    std::thread::id ranOn;
    // After join the task has not run yet, because it runs only when the main thread processes
    // events.
    std::thread worker([&] { MainQueue::post([&] { ranOn = std::this_thread::get_id(); }); });
    worker.join();
    EXPECT_EQ(ranOn, std::thread::id());
    QCoreApplication::processEvents();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainQueueTest, DelayedTaskRunsAfterItsDelay)
{
    bool ran = false;
    MainQueue::postAfter(10ms, [&] { ran = true; });
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran);
    QEventLoop loop;
    // The timer guarantees an event within 200 ms, so WaitForMoreEvents cannot sleep forever when
    // the delayed task never fires.
    QTimer::singleShot(200ms, &loop, &QEventLoop::quit);
    while (!ran && loop.processEvents(QEventLoop::WaitForMoreEvents)) {
    }
    EXPECT_TRUE(ran);
}
