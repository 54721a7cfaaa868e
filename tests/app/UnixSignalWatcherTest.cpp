// SPDX-License-Identifier: GPL-3.0-or-later
// SIGTERM and SIGINT become one orderly quit, however many come and whenever they come: a storm
// that nobody reads never blocks the handler, and a signal during the teardown, once the watcher
// is gone, never ends the program by the default action. Each case runs in a child process (the
// handlers stay for the life of the process), with an alarm that turns a blocked handler into a
// failure instead of a hang.

#include "UnixSignalWatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr unsigned kAlarmSeconds = 20;

class UnixSignalWatcherTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Far more signals than the pair holds, none read: the event loop has returned.
TEST_F(UnixSignalWatcherTest, AStormThatNobodyReadsNeverBlocks)
{
    EXPECT_EXIT(
        {
            ::alarm(kAlarmSeconds);
            UnixSignalWatcher watcher;
            for (int i = 0; i < 5000; ++i)
                ::raise(i % 2 ? SIGINT : SIGTERM);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The watcher goes with main's other locals, before the rest of the teardown.
TEST_F(UnixSignalWatcherTest, ASignalAfterTheWatcherIsGoneDoesNotEndTheProgram)
{
    EXPECT_EXIT(
        {
            ::alarm(kAlarmSeconds);
            {
                UnixSignalWatcher watcher;
            }
            for (int i = 0; i < 1000; ++i)
                ::raise(SIGTERM);
            ::raise(SIGINT);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A storm that arrives while the event loop runs asks for the quit, at least once and not once
// per signal.
TEST_F(UnixSignalWatcherTest, AStormIsOneRequestToQuit)
{
    EXPECT_EXIT(
        {
            ::alarm(kAlarmSeconds);
            UnixSignalWatcher watcher;
            int requests = 0;
            int lastSignal = 0;
            QObject::connect(&watcher, &UnixSignalWatcher::terminationRequested, [&](int signalNumber) {
                ++requests;
                lastSignal = signalNumber;
            });
            for (int i = 0; i < 200; ++i)
                ::raise(SIGTERM);
            ::raise(SIGINT);
            const QDeadlineTimer deadline(10000);
            while (requests == 0 && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QCoreApplication::processEvents();
            std::fprintf(stderr, "%d requests, the last for signal %d\n", requests, lastSignal);
            std::_Exit(requests >= 1 && requests < 10 && lastSignal == SIGINT ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
