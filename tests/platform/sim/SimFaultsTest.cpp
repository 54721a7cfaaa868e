// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestSupport.h"

#include <gtest/gtest.h>

using namespace simtest;
using sim::Call;
using sim::SimulatedAudioHardware;

namespace {

// Before each test the fixture loads twoDeviceScenario and keeps process 501's object id. A failed
// ASSERT in SetUp stops that test before its body runs.
class SimFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(hw.load(twoDeviceScenario(), &error)) << error.toStdString();
        player = hw.processObjectID(501);
    }

    // This describes an aggregate whose only sub-device is speakers and whose only tap is the
    // given tap.
    QVariantMap speakersAggregateOf(const CATapDescription& tap)
    {
        return aggregateOf({"speakers"}, {tap.uuid});
    }

    SimulatedAudioHardware hw;
    AudioObjectID player = 0;
};

// A tap, an aggregate and an IO proc are made first, so every destroy, start and stop row has a
// real target. Failing the call must then be the only reason it returns an error.
TEST_F(SimFaults, AnInjectedStatusFailsEachCallUntilCleared)
{
    const CATapDescription tap = tapOf({player});
    AudioObjectID tapID = 0;
    ASSERT_EQ(hw.createProcessTap(tap, &tapID), noErr);
    AudioObjectID agg = 0;
    ASSERT_EQ(hw.createAggregateDevice(speakersAggregateOf(tap), &agg), noErr);
    AudioDeviceIOProcID proc = nullptr;
    ASSERT_EQ(hw.createIOProcID(&proc, agg, nullptr, passThrough(std::make_shared<BlockLog>(), 1)), noErr);
    const Float64 rate = 44100;

    struct Case {
        Call call;
        std::function<OSStatus()> invoke;
    };
    const Case cases[] = {
        {Call::CreateProcessTap,
         [&] {
             // id starts nonzero. If a failed create left it unchanged, the lambda returns noErr
             // and the -50 expectation fails. So a failure must both report its status and write 0
             // to the out id.
             AudioObjectID id = 7;
             OSStatus s = hw.createProcessTap(tapOf({player}), &id);
             return id == 0 ? s : noErr;
         }},
        {Call::DestroyProcessTap, [&] { return hw.destroyProcessTap(tapID); }},
        {Call::CreateAggregateDevice,
         [&] {
             AudioObjectID id = 7;
             OSStatus s = hw.createAggregateDevice(speakersAggregateOf(tap), &id);
             return id == 0 ? s : noErr;
         }},
        {Call::DestroyAggregateDevice, [&] { return hw.destroyAggregateDevice(agg); }},
        {Call::CreateIOProcID,
         [&] {
             // Starting from the live proc, a failed create must reset the out value to nullptr,
             // for the same reason as the id rows.
             AudioDeviceIOProcID id = proc;
             OSStatus s = hw.createIOProcID(&id, agg, nullptr, passThrough(std::make_shared<BlockLog>(), 1));
             return id == nullptr ? s : noErr;
         }},
        {Call::DeviceStart, [&] { return hw.startDevice(agg, proc); }},
        {Call::DeviceStop, [&] { return hw.stopDevice(agg, proc); }},
        {Call::DestroyIOProcID, [&] { return hw.destroyIOProcID(agg, proc); }},
        {Call::SetPropertyData,
         [&] { return hw.setPropertyData(hw.deviceID("speakers"), address(fourCC("nsrt")), 8, &rate); }},
    };
    for (const Case& c : cases) {
        // callCount includes failed calls: two injected failures raise it by exactly 2.
        const int callsBefore = hw.callCount(c.call);
        hw.failCall(c.call, -50);
        EXPECT_EQ(c.invoke(), -50) << int(c.call);
        EXPECT_EQ(c.invoke(), -50) << int(c.call) << " fails every later call";
        EXPECT_EQ(hw.callCount(c.call), callsBefore + 2) << int(c.call);
        // Clearing before the next row keeps one fault active at a time. Otherwise a row could
        // fail from an earlier row's fault.
        hw.clearFault(c.call);
    }
    // Nothing was created or destroyed by a failed call.
    EXPECT_EQ(hw.taps().size(), 1u);
    // The DestroyAggregateDevice and DestroyIOProcID rows failed, so the single aggregate and IO
    // proc made above still exist.
    EXPECT_EQ(hw.aggregates().size(), 1u);
    EXPECT_EQ(hw.ioProcCount(), 1);
    // The SetPropertyData row tried 44100. The rate still reads the scenario's 48000, so the
    // failed write changed nothing.
    EXPECT_EQ(valueOf<Float64>(readRaw(hw, hw.deviceID("speakers"), address(fourCC("nsrt"))).bytes), 48000.0);
    EXPECT_EQ(hw.startDevice(agg, proc), noErr) << "cleared faults let the call through";
}

// Each call makes a fresh tap and aggregate, then reads livn the given number of times. After
// setAggregateAliveAfterPolls(2) the first two reads give 0 and later ones give 1.
// setAggregatesNeverAlive(true) then keeps a new aggregate at 0 on every read. Aggregates from the
// first call are left in place.
TEST_F(SimFaults, AggregateLivenessCanBeDelayedOrWithheld)
{
    const auto livenessReads = [&](int reads) {
        const CATapDescription tap = tapOf({player});
        AudioObjectID tapID = 0, agg = 0;
        EXPECT_EQ(hw.createProcessTap(tap, &tapID), noErr);
        EXPECT_EQ(hw.createAggregateDevice(speakersAggregateOf(tap), &agg), noErr);
        std::vector<UInt32> values;
        for (int i = 0; i < reads; ++i)
            values.push_back(valueOf<UInt32>(readRaw(hw, agg, address(fourCC("livn"))).bytes));
        return values;
    };
    hw.setAggregateAliveAfterPolls(2);
    EXPECT_EQ(livenessReads(4), (std::vector<UInt32>{0, 0, 1, 1}));
    hw.setAggregatesNeverAlive(true);
    EXPECT_EQ(livenessReads(3), (std::vector<UInt32>{0, 0, 0}));
}

// Unplugging drops usb from dev#, makes deviceID("usb") answer 0, and turns reads through the old
// id into a bad-object error.
TEST_F(SimFaults, AnUnpluggedDeviceVanishesAndReturnsWithItsId)
{
    const AudioObjectID usb = hw.deviceID("usb");
    hw.setDevicePresent("usb", false);
    const auto devices =
        listOf<AudioObjectID>(readRaw(hw, kAudioObjectSystemObject, address(fourCC("dev#"))).bytes);
    EXPECT_EQ(std::count(devices.begin(), devices.end(), usb), 0);
    EXPECT_EQ(hw.deviceID("usb"), 0u);
    EXPECT_EQ(readRaw(hw, usb, address(fourCC("uid ")), 8).status, kAudioHardwareBadObjectError);

    // An aggregate cannot be built on it.
    const CATapDescription tap = tapOf({player});
    AudioObjectID tapID = 0, agg = 0;
    ASSERT_EQ(hw.createProcessTap(tap, &tapID), noErr);
    // With usb absent, an aggregate that names it as a sub-device is refused with a bad-device
    // error, even though the tap exists.
    EXPECT_EQ(hw.createAggregateDevice(aggregateOf({"usb"}, {tap.uuid}), &agg), kAudioHardwareBadDeviceError);

    hw.setDevicePresent("usb", true);
    // Plugging back in restores the same id, not a new one.
    EXPECT_EQ(hw.deviceID("usb"), usb);
}

TEST_F(SimFaults, ARemovedProcessVanishesAndCannotBeTapped)
{
    // After removal, prs# lists only process 502. The fixture's saved id for 501 can no longer be
    // tapped, and tapID stays 0.
    hw.removeProcess(501);
    const auto processes =
        listOf<AudioObjectID>(readRaw(hw, kAudioObjectSystemObject, address(fourCC("prs#"))).bytes);
    EXPECT_EQ(processes, std::vector<AudioObjectID>{hw.processObjectID(502)});
    AudioObjectID tapID = 0;
    EXPECT_EQ(hw.createProcessTap(tapOf({player}), &tapID), kAudioHardwareBadObjectError);
    EXPECT_EQ(tapID, 0u);
}

// duplicate reuses the existing device UID "speakers" as the aggregate's own uid. badList gives
// subdevices as a string instead of a list. Each refused description must leave agg at 0, though
// it starts at 7, and no aggregate may remain afterwards.
TEST_F(SimFaults, AggregateDescriptionsNamingNothingAreRefused)
{
    const CATapDescription tap = tapOf({player});
    AudioObjectID tapID = 0;
    ASSERT_EQ(hw.createProcessTap(tap, &tapID), noErr);
    QVariantMap duplicate = aggregateOf({"speakers"}, {tap.uuid});
    duplicate["uid"] = "speakers";
    QVariantMap badList = aggregateOf({"speakers"}, {tap.uuid});
    badList["subdevices"] = "speakers";
    const struct {
        const char* name;
        QVariantMap description;
        OSStatus status;
    } cases[] = {
        {"unknown sub-device", aggregateOf({"nowhere"}, {tap.uuid}), kAudioHardwareBadDeviceError},
        {"unknown tap", aggregateOf({"speakers"}, {QUuid::createUuid()}), kAudioHardwareBadObjectError},
        {"UID already taken", duplicate, kAudioHardwareIllegalOperationError},
        {"sub-device list of the wrong type", badList, kAudioHardwareIllegalOperationError},
    };
    for (const auto& c : cases) {
        AudioObjectID agg = 7;
        EXPECT_EQ(hw.createAggregateDevice(c.description, &agg), c.status) << c.name;
        EXPECT_EQ(agg, 0u) << c.name;
    }
    EXPECT_TRUE(hw.aggregates().empty());
}

} // namespace
