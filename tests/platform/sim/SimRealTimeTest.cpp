// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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

// From here on every thread start in this process fails as it does when the system is out of
// threads or memory: each asks for a stack larger than the address space.
void refuseEveryThreadStart()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, std::size_t(1) << 48);
    pthread_setattr_default_np(&attributes);
    pthread_attr_destroy(&attributes);
}

// Loads a scenario on a clock whose thread could not start; 0 when the load says so.
int loadWithoutAClockThread()
{
    refuseEveryThreadStart();
    sim::SimulatedAudioHardware hw(sim::SimulatedAudioHardware::ClockMode::RealTime);
    QString error;
    const bool loaded = hw.load(twoDeviceScenario(), &error);
    std::fprintf(stderr, "%s\n", qPrintable(error));
    return loaded ? 1 : 0;
}

// Starts an IO proc that can get no thread; 0 when the start fails and leaves it stopped.
int startAnIOProcWithoutAThread()
{
    sim::SimulatedAudioHardware hw(sim::SimulatedAudioHardware::ClockMode::RealTime);
    if (!hw.load(twoDeviceScenario(), nullptr))
        return 2;
    const CATapDescription tap = tapOf({hw.processObjectID(501)});
    AudioObjectID tapID = 0;
    AudioObjectID agg = 0;
    AudioDeviceIOProcID proc = nullptr;
    const auto block = std::make_shared<AudioDeviceIOBlock>([](const AudioTimeStamp*, const AudioBufferList*,
                                                               const AudioTimeStamp*, AudioBufferList*,
                                                               const AudioTimeStamp*) {});
    if (hw.createProcessTap(tap, &tapID) != noErr ||
        hw.createAggregateDevice(aggregateOf({"speakers"}, {tap.uuid}), &agg) != noErr ||
        hw.createIOProcID(&proc, agg, dispatchQueueCreate("org.quillmere.tap.Player"), block) != noErr)
        return 3;
    refuseEveryThreadStart();
    const OSStatus status = hw.startDevice(agg, proc);
    std::fprintf(stderr, "start: %d, started procs: %d\n", int(status), hw.startedIOProcCount());
    return status == kAudioHardwareUnspecifiedError && hw.startedIOProcCount() == 0 ? 0 : 1;
}

// A thread that cannot start is a failure the caller hears of, never an abort. Each case runs in
// a child process, so the refusal stays there (and skips the teardown of what it built).
TEST(SimRealTimeDeathTest, AThreadThatCannotStartFailsItsCallInsteadOfAborting)
{
    EXPECT_EXIT(std::_Exit(loadWithoutAClockThread()), ::testing::ExitedWithCode(0),
                "cannot start the simulated audio clock: ");
    EXPECT_EXIT(std::_Exit(startAnIOProcWithoutAThread()), ::testing::ExitedWithCode(0), "");
}

} // namespace
