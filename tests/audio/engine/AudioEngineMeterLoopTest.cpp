// SPDX-License-Identifier: GPL-3.0-or-later
// The meter loop ticks only while it has work: a view watching the levels, or a tap's capture
// check counting. An engine nobody looks at, whose taps all hear their applications, does nothing
// twenty times a second.
#include "audio/fixtures/EngineFixture.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace {

class AudioEngineMeterLoopTest : public EngineFixture {
protected:
    // Runs the event loop (the engine's timers) until the condition holds, for at most 3 s.
    template <typename Condition> static bool eventually(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
        return true;
    }

    // Runs the event loop long enough for several meter ticks.
    static void runTicks(int ticks)
    {
        const auto end = std::chrono::steady_clock::now() + ticks * AudioEngine::meterInterval;
        while (std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(2);
        }
    }
};

TEST_F(AudioEngineMeterLoopTest, TheLoopSleepsWhileNobodyWatchesAndEveryTapHearsItsApplication)
{
    AudioEngine& e = startEngine();
    ASSERT_TRUE(tapOf(player));
    int published = 0;
    QObject::connect(&e, &AudioEngine::meterLevelsChanged, [&] { ++published; });

    // The new tap has heard nothing yet (the simulated clock stands still): its capture check counts.
    runTicks(4);
    EXPECT_TRUE(e.isMeterLoopRunning());
    EXPECT_GE(published, 2);

    settle(); // the tap hears the player
    ASSERT_TRUE(eventually([&] { return !e.isMeterLoopRunning(); }));
    published = 0;
    runTicks(4);
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(e.isPolling()); // the 1.5 s loop goes on

    // A view begins to watch: the levels of now at once, without waiting for a tick, then every tick.
    settle();
    std::unique_ptr<LevelWatch> watch = e.watchLevels();
    EXPECT_EQ(published, 1);
    EXPECT_NEAR(e.meterLevels().value(player).left, 0.5f, 0.01f);
    EXPECT_TRUE(e.isMeterLoopRunning());
    std::unique_ptr<LevelWatch> second = e.watchLevels();
    EXPECT_EQ(published, 1) << "only the first watch publishes out of turn";
    ASSERT_TRUE(eventually([&] { return published >= 4; }));

    // One view stops watching, the other still does; then neither.
    watch.reset();
    runTicks(3);
    EXPECT_TRUE(e.isMeterLoopRunning());
    second.reset();
    EXPECT_TRUE(eventually([&] { return !e.isMeterLoopRunning(); }));
}

// The capture check keeps its pace with nobody watching: a tap that hears nothing while its
// application plays keeps the loop ticking, and one whose application starts playing while the
// loop sleeps wakes it.
TEST_F(AudioEngineMeterLoopTest, ACaptureCheckThatCountsKeepsTheLoopTicking)
{
    hardware->setCaptureDenied(true);
    AudioEngine& e = startEngine();
    settle();
    runTicks(4);
    EXPECT_TRUE(e.isMeterLoopRunning());
    ASSERT_TRUE(tapOf(player));

    // The player stops (and stays listed, with a volume of its own): nothing to count, so the
    // loop sleeps.
    e.setVolume(0.8f, player);
    hardware->setProcessRunning(501, false);
    e.refreshApps();
    ASSERT_TRUE(tapOf(player));
    ASSERT_TRUE(eventually([&] { return !e.isMeterLoopRunning(); }));

    // It plays again, still unheard: the next pass of the list wakes the loop.
    hardware->setProcessRunning(501, true);
    e.refreshApps();
    EXPECT_TRUE(e.isMeterLoopRunning());
    runTicks(3);
    EXPECT_TRUE(e.isMeterLoopRunning());
}

} // namespace
