// SPDX-License-Identifier: GPL-3.0-or-later
// A graph whose cycle is longer than the buffers the tap's filter is given: PipeWire sizes a
// filter port's buffers on its own (8192 samples) while a cycle can run up to the clock's quantum
// limit, so a filter that fills a whole cycle writes past the buffers' memory.

#include "PipeWireEngineFixture.h"

namespace pwtest {
namespace {

class PipeWireLongCycleTest : public PipeWireEngineTest {
protected:
    static void SetUpTestSuite()
    {
        if (!PipeWireTestDaemon::binariesPresent())
            return;
        s_daemon = new PipeWireTestDaemon;
        s_daemon->contextProperties = "default.clock.quantum-limit = 16384 default.clock.quantum = 16384 "
                                      "default.clock.min-quantum = 16384 default.clock.max-quantum = 16384";
        QString error;
        if (!s_daemon->start(&error))
            s_startError = error;
    }
};

TEST_F(PipeWireLongCycleTest, ATapPlaysThroughCyclesLongerThanItsFiltersBuffers)
{
    playApp(kPlayer, 1000);
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));
    EXPECT_TRUE(plays("speakers", 1000, 0.5));
    engine->setVolume(0.5f, kPlayer);
    EXPECT_TRUE(plays("speakers", 1000, 0.125));
}

} // namespace
} // namespace pwtest
