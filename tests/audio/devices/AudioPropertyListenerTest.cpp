// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/fixtures/SimulatedHardwareFixture.h"

#include "audio/devices/AudioPropertyListener.h"

#include <QCoreApplication>

using namespace coreaudio;

namespace {

// Tests that each `AudioPropertyListener` owns exactly one registration on the simulated hardware.
// `create` adds one, destroying the listener removes only that one, and a property that does not
// exist yields no listener. Callbacks go through `dispatchMainQueue`, so `switchDefaultOutput` has
// to run pending events before any call count is checked.
class AudioPropertyListenerTest : public SimulatedHardwareFixture {
protected:
    void SetUp() override
    {
        SimulatedHardwareFixture::SetUp();
        addDevice("a", "A", kAudioDeviceTransportTypeBuiltIn);
        addDevice("b", "B", kAudioDeviceTransportTypeUSB);
    }

    // The counter pointer is captured by value, so the counter must outlive the listener.
    std::unique_ptr<AudioPropertyListener> listenToDefaultOutput(int* calls)
    {
        return AudioPropertyListener::create(kAudioObjectSystemObject,
                                             kAudioHardwarePropertyDefaultOutputDevice,
                                             kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain,
                                             dispatchMainQueue(), [calls] { ++*calls; });
    }

    void switchDefaultOutput(const QString& uid)
    {
        hardware->setDefaultOutput(uid);
        // Runs the queued notifications so the callbacks have happened before the counts are
        // compared.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
};

TEST_F(AudioPropertyListenerTest, DroppingOneListenerRemovesOnlyItsRegistration)
{
    // The fixture may already hold listeners of its own, so counts are checked relative to this
    // baseline.
    const int baseline = hardware->listenerCount();
    int firstCalls = 0;
    int secondCalls = 0;
    auto first = listenToDefaultOutput(&firstCalls);
    auto second = listenToDefaultOutput(&secondCalls);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(hardware->listenerCount(), baseline + 2);

    switchDefaultOutput("b");
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 1);

    first.reset();
    EXPECT_EQ(hardware->listenerCount(), baseline + 1);
    switchDefaultOutput("a");
    // After its listener is destroyed, the first callback receives no further calls.
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 2);

    second.reset();
    EXPECT_EQ(hardware->listenerCount(), baseline);
}

TEST_F(AudioPropertyListenerTest, MissingPropertyRegistersNothing)
{
    const int baseline = hardware->listenerCount();
    hardware->removeProperty(kAudioObjectSystemObject, address(kAudioHardwarePropertyDefaultOutputDevice));
    int calls = 0;
    // `create` returns null rather than a listener that would never fire.
    EXPECT_EQ(listenToDefaultOutput(&calls), nullptr);
    EXPECT_EQ(hardware->listenerCount(), baseline);
}

} // namespace
