// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace simtest;

namespace {

// The one test of the wall-clock mode: an IO proc gets a thread of its own named after its
// queue, and stopping joins it. It waits on the first cycle (a condition, not a fixed sleep).
TEST(SimRealTime, IOProcsRunOnNamedThreadsAndStopCleanly)
{
    sim::SimulatedAudioHardware hw(sim::SimulatedAudioHardware::ClockMode::RealTime);
    ASSERT_TRUE(hw.load(twoDeviceScenario(), nullptr));
    const CATapDescription tap = tapOf({hw.processObjectID(501)});
    AudioObjectID tapID = 0, agg = 0;
    ASSERT_EQ(hw.createProcessTap(tap, &tapID), noErr);
    ASSERT_EQ(hw.createAggregateDevice(aggregateOf({"speakers"}, {tap.uuid}), &agg), noErr);

    struct Seen {
        std::mutex mutex;
        std::condition_variable cycled;
        std::string threadName;
        float inputPeak = 0;
        std::atomic<int> cycles{0};
    };
    auto seen = std::make_shared<Seen>();
    auto block = std::make_shared<AudioDeviceIOBlock>([seen](const AudioTimeStamp*, const AudioBufferList* in,
                                                             const AudioTimeStamp*, AudioBufferList*,
                                                             const AudioTimeStamp*) {
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        const auto* samples = static_cast<const float*>(in->mBuffers[0].mData);
        float peak = 0;
        for (UInt32 i = 0; i < in->mBuffers[0].mDataByteSize / 4; ++i)
            peak = std::max(peak, std::abs(samples[i]));
        std::lock_guard lock(seen->mutex);
        seen->threadName = name;
        seen->inputPeak = std::max(seen->inputPeak, peak);
        ++seen->cycles;
        seen->cycled.notify_all();
    });
    AudioDeviceIOProcID proc = nullptr;
    ASSERT_EQ(hw.createIOProcID(&proc, agg, dispatchQueueCreate("org.quillmere.tap.Player"), block), noErr);
    ASSERT_EQ(hw.startDevice(agg, proc), noErr);
    {
        std::unique_lock lock(seen->mutex);
        ASSERT_TRUE(seen->cycled.wait_for(lock, std::chrono::seconds(10), [&] { return seen->cycles >= 3; }));
        EXPECT_EQ(seen->threadName, "org.quillmere.t")
            << "the queue label, cut to the kernel's 15 characters";
        EXPECT_GT(seen->inputPeak, 0.4f);
    }
    ASSERT_EQ(hw.stopDevice(agg, proc), noErr);
    const int afterStop = seen->cycles;
    hw.advance(2048); // serialised with the clock thread; the stopped proc stays out of it
    EXPECT_EQ(seen->cycles, afterStop);
    // Destroying a running proc's aggregate joins its thread too.
    ASSERT_EQ(hw.startDevice(agg, proc), noErr);
    EXPECT_EQ(hw.destroyAggregateDevice(agg), noErr);
    EXPECT_EQ(hw.ioProcCount(), 0);
}

} // namespace
