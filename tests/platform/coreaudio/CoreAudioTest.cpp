// SPDX-License-Identifier: GPL-3.0-or-later
// The hardware calls before a backend is installed, as at start-up or after a test removed its
// own: each fails with the platform's parameter error and nothing has a property.
#include "platform/coreaudio/CoreAudio.h"

#include <gtest/gtest.h>

namespace {

using namespace coreaudio;

// Runs with no backend installed, then puts back whatever backend was there before, so later tests
// in the same program see the state they started with.
TEST(CoreAudio, WithoutABackendEveryCallFailsWithAParameterError)
{
    // installBackend hands back the backend it replaces; keeping it lets the last line restore it.
    const std::shared_ptr<Backend> previous = installBackend(nullptr);
    const AudioObjectPropertyAddress address{kAudioHardwarePropertyDevices};
    // Both outputs start at known values so the test can check afterwards that no failing call
    // wrote to them.
    UInt32 size = 4;
    UInt32 value = 0;
    AudioObjectID object = 7;
    AudioDeviceIOProcID proc = nullptr;
    // The same listener object goes to both the add and the remove call, so the remove is not
    // failing merely because it names an unknown listener.
    const auto listener =
        std::make_shared<AudioObjectPropertyListenerBlock>([](UInt32, const AudioObjectPropertyAddress*) {});
    const auto block = std::make_shared<AudioDeviceIOBlock>([](const AudioTimeStamp*, const AudioBufferList*,
                                                               const AudioTimeStamp*, AudioBufferList*,
                                                               const AudioTimeStamp*) {});

    EXPECT_FALSE(AudioObjectHasProperty(kAudioObjectSystemObject, &address));
    // A braced list evaluates its elements left to right, so index i in a failure message is the
    // i-th call listed. For example, "call 5" is the process tap creation.
    const OSStatus statuses[] = {
        AudioObjectGetPropertyDataSize(kAudioObjectSystemObject, &address, 0, nullptr, &size),
        AudioObjectGetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, &size, &value),
        AudioObjectSetPropertyData(kAudioObjectSystemObject, &address, 0, nullptr, sizeof(value), &value),
        AudioObjectAddPropertyListenerBlock(kAudioObjectSystemObject, &address, dispatchMainQueue(),
                                            listener),
        AudioObjectRemovePropertyListenerBlock(kAudioObjectSystemObject, &address, dispatchMainQueue(),
                                               listener),
        AudioHardwareCreateProcessTap(CATapDescription::stereoMixdownOfProcesses({2}), &object),
        AudioHardwareDestroyProcessTap(2),
        AudioHardwareCreateAggregateDevice({}, &object),
        AudioHardwareDestroyAggregateDevice(2),
        AudioDeviceCreateIOProcIDWithBlock(&proc, 2, dispatchQueueCreate("test"), block),
        AudioDeviceStart(2, proc),
        AudioDeviceStop(2, proc),
        AudioDeviceDestroyIOProcID(2, proc),
    };
    for (std::size_t i = 0; i < std::size(statuses); ++i)
        EXPECT_EQ(statuses[i], kAudio_ParamError) << "call " << i;
    // A failing size or data query leaves the caller's size at 4 and the value at 0.
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(value, 0u);
    // Restoring the saved backend returns the one this test installed, which was null.
    EXPECT_EQ(installBackend(previous), nullptr);
}

} // namespace
