// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestSupport.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace simtest;
using sim::SimulatedAudioHardware;

namespace {

// Each test starts from a freshly loaded twoDeviceScenario with no listeners registered.
class SimListeners : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(hw.load(twoDeviceScenario(), &error)) << error.toStdString();
        // This drains the notifications queued by load, so they cannot reach the first probe.
        QCoreApplication::processEvents(); // the load's own notifications
    }

    // heard is shared between the probe and its block's capture, so a Probe returned by value
    // still sees what the block records.
    struct Probe {
        AudioObjectPropertyListenerBlockRef block;
        std::shared_ptr<std::vector<AudioObjectPropertyAddress>> heard =
            std::make_shared<std::vector<AudioObjectPropertyAddress>>();
    };

    Probe listen(AudioObjectID object, const AudioObjectPropertyAddress& addr)
    {
        Probe probe;
        // Every address in one delivery is appended. heard is captured as a shared_ptr, not as a
        // reference to the local probe that goes out of scope.
        probe.block = std::make_shared<AudioObjectPropertyListenerBlock>(
            [heard = probe.heard](UInt32 count, const AudioObjectPropertyAddress* addresses) {
                heard->insert(heard->end(), addresses, addresses + count);
            });
        // Delivery goes through the main queue, which these tests run with
        // QCoreApplication::processEvents.
        EXPECT_EQ(hw.addPropertyListener(object, addr, dispatchMainQueue(), probe.block), noErr);
        return probe;
    }

    SimulatedAudioHardware hw;
};

// Each row registers a listener, makes one change, and checks nothing arrives until the event loop
// runs. After that exactly one address must arrive, the one registered. Rows run in order and undo
// each other where needed: usb and speakers are unplugged and then brought back. Each listener is
// removed at the end of its row, so the count must end at 0.
TEST_F(SimListeners, ChangesAreDeliveredOnTheMainQueue)
{
    const AudioObjectID speakers = hw.deviceID("speakers");
    const Float64 rate = 44100;
    const Float32 volume = 0.1f;
    const UInt32 muted = 1;
    const AudioObjectID usb = hw.deviceID("usb");
    // Pid 900 is not one of the scenario's processes (501 and 502), so adding it changes prs#.
    sim::ProcessSpec newcomer;
    newcomer.pid = 900;
    const auto outp = kAudioObjectPropertyScopeOutput;
    const struct {
        const char* name;
        AudioObjectID object;
        AudioObjectPropertyAddress address;
        std::function<void()> change;
    } cases[] = {
        {"device unplugged", kAudioObjectSystemObject, address(fourCC("dev#")),
         [&] { hw.setDevicePresent("usb", false); }},
        {"device back", kAudioObjectSystemObject, address(fourCC("dev#")),
         [&] { hw.setDevicePresent("usb", true); }},
        {"default output unplugged", kAudioObjectSystemObject, address(fourCC("dOut")),
         [&] { hw.setDevicePresent("speakers", false); }},
        {"default system output back", kAudioObjectSystemObject, address(fourCC("sOut")),
         [&] { hw.setDevicePresent("speakers", true); }},
        {"default output written", kAudioObjectSystemObject, address(fourCC("dOut")),
         [&] { hw.setPropertyData(kAudioObjectSystemObject, address(fourCC("dOut")), 4, &usb); }},
        {"default system output", kAudioObjectSystemObject, address(fourCC("sOut")),
         [&] { hw.setDefaultSystemOutput("usb"); }},
        {"rate", speakers, address(fourCC("nsrt")),
         [&] { hw.setPropertyData(speakers, address(fourCC("nsrt")), 8, &rate); }},
        {"volume", speakers, address(fourCC("vmvc"), outp),
         [&] { hw.setPropertyData(speakers, address(fourCC("vmvc"), outp), 4, &volume); }},
        {"mute", speakers, address(fourCC("mute"), outp),
         [&] { hw.setPropertyData(speakers, address(fourCC("mute"), outp), 4, &muted); }},
        {"process list", kAudioObjectSystemObject, address(fourCC("prs#")), [&] { hw.addProcess(newcomer); }},
    };
    for (const auto& c : cases) {
        const Probe probe = listen(c.object, c.address);
        c.change();
        EXPECT_TRUE(probe.heard->empty()) << c.name << ": not before the main queue runs";
        QCoreApplication::processEvents();
        // ASSERT stops the loop if a change was delivered more than once or not at all.
        ASSERT_EQ(probe.heard->size(), 1u) << c.name;
        EXPECT_EQ(probe.heard->front(), c.address) << c.name;
        EXPECT_EQ(hw.removePropertyListener(c.object, c.address, dispatchMainQueue(), probe.block), noErr);
    }
    EXPECT_EQ(hw.listenerCount(), 0);
}

// Removal matches the registered block object, not an equal function. A copied block is refused,
// and so is the right block under an address it was not registered on. Both listeners stay
// registered after these refusals.
TEST_F(SimListeners, RemovalNeedsTheSameBlockAndStopsDeliveries)
{
    const auto dOut = address(fourCC("dOut"));
    const Probe probe = listen(kAudioObjectSystemObject, dOut);
    const Probe other = listen(kAudioObjectSystemObject, dOut);
    // An equal function in another block object is not the registered block.
    const auto lookalike = std::make_shared<AudioObjectPropertyListenerBlock>(*probe.block);
    EXPECT_EQ(hw.removePropertyListener(kAudioObjectSystemObject, dOut, dispatchMainQueue(), lookalike),
              kAudioHardwareIllegalOperationError);
    EXPECT_EQ(hw.removePropertyListener(kAudioObjectSystemObject, address(fourCC("sOut")),
                                        dispatchMainQueue(), probe.block),
              kAudioHardwareIllegalOperationError);
    EXPECT_EQ(hw.listenerCount(), 2);

    // Removed after the change but before the main queue ran: it hears nothing.
    hw.setDefaultOutput("usb");
    EXPECT_EQ(hw.removePropertyListener(kAudioObjectSystemObject, dOut, dispatchMainQueue(), probe.block),
              noErr);
    QCoreApplication::processEvents();
    EXPECT_TRUE(probe.heard->empty());
    EXPECT_EQ(other.heard->size(), 1u);

    // A later change reaches only the listener still registered.
    hw.setDefaultOutput("speakers");
    QCoreApplication::processEvents();
    EXPECT_TRUE(probe.heard->empty());
    EXPECT_EQ(other.heard->size(), 2u);
}

TEST_F(SimListeners, ListenersOnMissingObjectsAreRefused)
{
    // No object has this id, so the listener is refused with a bad-object error and none is kept.
    EXPECT_EQ(hw.addPropertyListener(9999, address(fourCC("nsrt")), dispatchMainQueue(),
                                     std::make_shared<AudioObjectPropertyListenerBlock>()),
              kAudioHardwareBadObjectError);
    EXPECT_EQ(hw.listenerCount(), 0);
}

} // namespace
