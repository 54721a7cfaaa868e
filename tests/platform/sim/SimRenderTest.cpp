// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

using namespace simtest;
using sim::SimulatedAudioHardware;

namespace {

// Each test starts with the two-device scenario loaded on the default clock, which moves only on
// advance(). `player` is process 501's object ID.
class SimRender : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(hw.load(twoDeviceScenario(), &error)) << error.toStdString();
        player = hw.processObjectID(501);
    }

    // The log is shared with the passThrough block, which appends to it on each cycle, so a test
    // reads what its proc saw through the rig.
    struct Rig {
        AudioObjectID tap = 0;
        AudioObjectID aggregate = 0;
        AudioDeviceIOProcID proc = nullptr;
        std::shared_ptr<BlockLog> log = std::make_shared<BlockLog>();
    };

    // Taps the processes and plays them, times `gain`, on the given devices.
    Rig tapTo(std::vector<AudioObjectID> processes, const QStringList& outputs, float gain,
              CATapMuteBehavior behavior = CATapMutedWhenTapped)
    {
        // tapOf gives the description a fresh UUID and marks it private before it is built.
        return tapTo(tapOf(std::move(processes), behavior), outputs, gain);
    }

    // Failures are reported with EXPECT, since gtest's ASSERT cannot return from a function that
    // returns a Rig. The proc is started here, so the tap is read from the next advance() on.
    Rig tapTo(const CATapDescription& tap, const QStringList& outputs, float gain)
    {
        Rig rig;
        EXPECT_EQ(hw.createProcessTap(tap, &rig.tap), noErr);
        EXPECT_EQ(hw.createAggregateDevice(aggregateOf(outputs, {tap.uuid}), &rig.aggregate), noErr);
        EXPECT_EQ(hw.createIOProcID(&rig.proc, rig.aggregate, dispatchQueueCreate("tap.test"),
                                    passThrough(rig.log, gain)),
                  noErr);
        EXPECT_EQ(hw.startDevice(rig.aggregate, rig.proc), noErr);
        return rig;
    }

    float capturedPeak(const char* uid, int channel)
    {
        // Captures are read as two interleaved channels. That holds for "usb" too: its two mono
        // buffers give 2 samples per frame.
        return channelPeak(hw.capturedAudio(uid), 2, channel);
    }

    SimulatedAudioHardware hw;
    AudioObjectID player = 0;
};

TEST_F(SimRender, NativeProcessesPlayOnTheirDevice)
{
    sim::Scenario s = twoDeviceScenario();
    // Reloading replaces the fixture's scenario, moving process 502 (0.25) onto "usb" while 501
    // (0.5) stays on the default "speakers".
    s.processes[1].device = "usb";
    QString error;
    ASSERT_TRUE(hw.load(s, &error));
    hw.advance(4800);
    // 4800 frames × 2 channels.
    EXPECT_EQ(hw.capturedAudio("speakers").size(), 4800u * 2);
    EXPECT_NEAR(capturedPeak("speakers", 0), 0.5f, 1e-4);
    EXPECT_NEAR(capturedPeak("speakers", 1), 0.5f, 1e-4);
    EXPECT_NEAR(hw.peak("speakers", 0), 0.5f, 1e-4);
    // Two mono buffers are two channels; a stereo source feeds both.
    EXPECT_NEAR(capturedPeak("usb", 0), 0.25f, 1e-4);
    EXPECT_NEAR(capturedPeak("usb", 1), 0.25f, 1e-4);
    EXPECT_TRUE(hw.capturedAudio("mic").empty());
}

TEST_F(SimRender, AProcessThatIsNotRunningPlaysNothing)
{
    hw.setProcessRunning(501, false);
    hw.setProcessRunning(502, false);
    hw.advance(2048);
    EXPECT_EQ(capturedPeak("speakers", 0), 0.0f);
}

TEST_F(SimRender, ATappedProcessIsHeardOnlyThroughTheTapsIOBlock)
{
    // With 502 stopped, any signal on "speakers" can come only from 501.
    hw.setProcessRunning(502, false);
    const Rig rig = tapTo({player}, {"usb"}, 0.5f);
    hw.advance(4800);
    EXPECT_EQ(capturedPeak("speakers", 0), 0.0f) << "muted when tapped";
    EXPECT_NEAR(channelPeak(rig.log->input, 2, 0), 0.5f, 1e-4) << "the tap delivers the process's signal";
    // The tapped 0.5 sine times the block's gain of 0.5 gives 0.25.
    EXPECT_NEAR(capturedPeak("usb", 0), 0.25f, 1e-4) << "what the block writes plays on the route";
    EXPECT_NEAR(capturedPeak("usb", 1), 0.25f, 1e-4);

    // Gone the tap, gone the muting, once the turn ends.
    ASSERT_EQ(hw.destroyAggregateDevice(rig.aggregate), noErr);
    ASSERT_EQ(hw.destroyProcessTap(rig.tap), noErr);
    EXPECT_EQ(hw.ioProcCount(), 0);
    // Events queued by the destroy calls run here, which ends the turn. Only after this does 501
    // play on "speakers" again, and the capture is cleared so the check sees the new cycle alone.
    QCoreApplication::processEvents();
    hw.clearCapturedAudio();
    hw.advance(4800);
    EXPECT_NEAR(capturedPeak("speakers", 0), 0.5f, 1e-4);
    EXPECT_EQ(capturedPeak("usb", 0), 0.0f);
}

TEST_F(SimRender, AMutedWhenTappedProcessIsSilencedOnlyWhileItsTapIsRead)
{
    hw.setProcessRunning(502, false);
    const auto speakersPeakAfterACycle = [&] {
        hw.clearCapturedAudio();
        hw.advance(4800);
        return capturedPeak("speakers", 0);
    };
    // CATapMuted silences the process from the moment the tap exists, while CATapMutedWhenTapped
    // does so only while the tap is read. `unread` expresses that difference.
    for (const CATapMuteBehavior behavior : {CATapMutedWhenTapped, CATapMuted}) {
        SCOPED_TRACE(int(behavior));
        const CATapDescription tap = tapOf({player}, behavior);
        AudioObjectID tapID = 0, aggregate = 0;
        AudioDeviceIOProcID proc = nullptr;
        ASSERT_EQ(hw.createProcessTap(tap, &tapID), noErr);
        ASSERT_EQ(hw.createAggregateDevice(aggregateOf({"usb"}, {tap.uuid}), &aggregate), noErr);
        ASSERT_EQ(hw.createIOProcID(&proc, aggregate, nullptr, passThrough(std::make_shared<BlockLog>(), 1)),
                  noErr);
        const float unread = behavior == CATapMuted ? 0.0f : 0.5f;
        EXPECT_NEAR(speakersPeakAfterACycle(), unread, 1e-4) << "tap made, not yet read";
        ASSERT_EQ(hw.startDevice(aggregate, proc), noErr);
        EXPECT_EQ(speakersPeakAfterACycle(), 0.0f) << "read";
        ASSERT_EQ(hw.stopDevice(aggregate, proc), noErr);
        // After the stop, the muting holds until the turn ends at processEvents below.
        EXPECT_EQ(speakersPeakAfterACycle(), 0.0f) << "no longer read, in the same turn";
        QCoreApplication::processEvents();
        EXPECT_NEAR(speakersPeakAfterACycle(), unread, 1e-4) << "no longer read";
        ASSERT_EQ(hw.destroyAggregateDevice(aggregate), noErr);
        ASSERT_EQ(hw.destroyProcessTap(tapID), noErr);
        // The turn is ended so the next behavior starts with nothing muted.
        QCoreApplication::processEvents();
    }
}

// A tap torn down (IO proc stopped, aggregate and tap destroyed) and built again in one turn, as
// a route or process change rebuilds it, keeps the process off its own device throughout; torn
// down alone, the process plays there again once the turn ends.
TEST_F(SimRender, ATapRebuiltInOneTurnKeepsItsProcessOffItsDevice)
{
    hw.setProcessRunning(502, false);
    const auto speakersPeakAfterACycle = [&] {
        hw.clearCapturedAudio();
        hw.advance(4800);
        return capturedPeak("speakers", 0);
    };
    // The steps go in order: stop, destroy the proc, destroy the aggregate, destroy the tap.
    auto tearDown = [&](const Rig& rig) {
        ASSERT_EQ(hw.stopDevice(rig.aggregate, rig.proc), noErr);
        ASSERT_EQ(hw.destroyIOProcID(rig.aggregate, rig.proc), noErr);
        ASSERT_EQ(hw.destroyAggregateDevice(rig.aggregate), noErr);
        ASSERT_EQ(hw.destroyProcessTap(rig.tap), noErr);
    };
    const Rig first = tapTo({player}, {"usb"}, 1);
    EXPECT_EQ(speakersPeakAfterACycle(), 0.0f);

    tearDown(first);
    // Until processEvents ends the turn, the process stays muted even with no tap at all.
    EXPECT_EQ(speakersPeakAfterACycle(), 0.0f) << "between the destroy and the create";
    const Rig second = tapTo({player}, {"usb"}, 1);
    EXPECT_EQ(speakersPeakAfterACycle(), 0.0f) << "rebuilt";
    QCoreApplication::processEvents();
    EXPECT_EQ(speakersPeakAfterACycle(), 0.0f) << "rebuilt, after the turn";

    tearDown(second);
    EXPECT_EQ(speakersPeakAfterACycle(), 0.0f) << "torn down, in the same turn";
    QCoreApplication::processEvents();
    EXPECT_NEAR(speakersPeakAfterACycle(), 0.5f, 1e-4) << "torn down, after the turn";
}

// A process that appears after its application was tapped is the tap's from its first buffer,
// before any tap names it, and stays off its device while the tap is rebuilt in one turn. The
// application is the one the description names: by the id a process gives, else by its program;
// a description that names none takes no newcomer.
TEST_F(SimRender, ANewProcessOfATappedApplicationIsHeardOnlyThroughTheTap)
{
    const QString playerID = QStringLiteral("org.example.Player");
    struct Case {
        const char* what;
        std::optional<QString> newcomer; // its bundle id
        QString executable;              // its program
        std::vector<QString> bundleIDs;  // the application the tap names
        std::vector<QString> executableNames;
        // Whether the newcomer belongs to the tapped application: heard only in the tap if so,
        // else on "speakers".
        bool taken;
    };
    // A bundle ID decides on its own: a different one is refused even from the same program (row
    // 3). Only a newcomer without one is matched by its executable's last path part, "player"
    // against "/usr/bin/player". Empty lists take nothing.
    const Case cases[] = {
        {"same application", playerID, {}, {playerID}, {}, true},
        {"another application", QStringLiteral("org.example.Radio"), {}, {playerID}, {}, false},
        {"another application from the same program",
         QStringLiteral("org.example.Radio"),
         QStringLiteral("/usr/bin/player"),
         {playerID},
         {QStringLiteral("player")},
         false},
        {"no bundle id, the application's program",
         std::nullopt,
         QStringLiteral("/usr/bin/player"),
         {playerID},
         {QStringLiteral("player")},
         true},
        {"no bundle id, another program",
         std::nullopt,
         QStringLiteral("/usr/bin/radio"),
         {playerID},
         {QStringLiteral("player")},
         false},
        {"a tap that names no application", playerID, {}, {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString error;
        // Each case reloads the scenario and stops 501 and 502, so the newcomer's 0.25 sine is the
        // only sound.
        ASSERT_TRUE(hw.load(twoDeviceScenario(), &error));
        hw.setProcessRunning(501, false);
        hw.setProcessRunning(502, false);
        // The tap names 501 by object only. The newcomer can reach it solely through the bundle ID
        // and executable lists.
        CATapDescription description = tapOf({hw.processObjectID(501)});
        description.bundleIDs = c.bundleIDs;
        description.executableNames = c.executableNames;
        const Rig rig = tapTo(description, {"usb"}, 1);

        sim::ProcessSpec newcomer;
        newcomer.pid = 601;
        newcomer.bundleID = c.newcomer;
        newcomer.executable = c.executable;
        newcomer.running = true;
        newcomer.signal = sine(750, 0.25f);
        // addProcess answers 0 on failure, else the new process's object ID.
        ASSERT_NE(hw.addProcess(newcomer), 0u);
        hw.clearCapturedAudio();
        hw.advance(4800);
        EXPECT_NEAR(capturedPeak("speakers", 0), c.taken ? 0.0f : 0.25f, 1e-4) << "on its own device";
        EXPECT_NEAR(channelPeak(rig.log->input, 2, 0), c.taken ? 0.25f : 0.0f, 1e-4) << "in the tap";
        if (!c.taken)
            continue;

        // Rebuilt in one turn, as the engine does to name the newcomer: it never reaches its device.
        ASSERT_EQ(hw.stopDevice(rig.aggregate, rig.proc), noErr);
        ASSERT_EQ(hw.destroyIOProcID(rig.aggregate, rig.proc), noErr);
        ASSERT_EQ(hw.destroyAggregateDevice(rig.aggregate), noErr);
        ASSERT_EQ(hw.destroyProcessTap(rig.tap), noErr);
        hw.clearCapturedAudio();
        hw.advance(4800);
        EXPECT_EQ(capturedPeak("speakers", 0), 0.0f) << "between the destroy and the create";
        // The rebuilt tap now names 601 explicitly, so after the turn it is taken by object as
        // well.
        description = tapOf({hw.processObjectID(501), hw.processObjectID(601)});
        description.bundleIDs = c.bundleIDs;
        description.executableNames = c.executableNames;
        tapTo(description, {"usb"}, 1);
        QCoreApplication::processEvents();
        hw.clearCapturedAudio();
        hw.advance(4800);
        EXPECT_EQ(capturedPeak("speakers", 0), 0.0f) << "rebuilt";
        // At gain 1, the newcomer's 0.25 passes through unchanged to "usb".
        EXPECT_NEAR(capturedPeak("usb", 0), 0.25f, 1e-4);
    }
}

// An aggregate whose sub-devices all went plays on the default output meanwhile, and goes back to
// a sub-device that returns under its UID, without being rebuilt.
TEST_F(SimRender, AnAggregateWithNoSubDeviceLeftPlaysOnTheDefaultUntilOneReturns)
{
    hw.setProcessRunning(502, false);
    const Rig rig = tapTo({player}, {"usb"}, 1);
    // Each call clears, runs 4800 frames and returns the (speakers, usb) peaks of that cycle
    // alone.
    const auto peaks = [&] {
        hw.clearCapturedAudio();
        hw.advance(4800);
        return std::pair{capturedPeak("speakers", 0), capturedPeak("usb", 0)};
    };
    EXPECT_EQ(peaks(), std::pair(0.0f, 0.5f));

    // "usb" was the aggregate's only sub-device, so its output goes to the default, "speakers".
    hw.setDevicePresent("usb", false);
    const auto gone = peaks();
    EXPECT_NEAR(gone.first, 0.5f, 1e-4) << "on the default meanwhile";

    hw.setDevicePresent("usb", true);
    EXPECT_EQ(peaks(), std::pair(0.0f, 0.5f)) << "back on the device, off the default";
    // The same single aggregate ID shows the return happened without a rebuild.
    EXPECT_EQ(hw.aggregates().size(), 1u);
    EXPECT_EQ(hw.aggregates().front().id, rig.aggregate);
}

TEST_F(SimRender, AnUnmutedTapLeavesTheProcessPlaying)
{
    hw.setProcessRunning(502, false);
    // CATapUnmuted: the process keeps its 0.5 on "speakers" while the tap gets the same 0.5.
    const Rig rig = tapTo({player}, {"usb"}, 1.0f, CATapUnmuted);
    hw.advance(4800);
    EXPECT_NEAR(capturedPeak("speakers", 0), 0.5f, 1e-4);
    EXPECT_NEAR(channelPeak(rig.log->input, 2, 0), 0.5f, 1e-4);
}

TEST_F(SimRender, AStackedAggregatePlaysOnEverySubDeviceWithTheMainLayout)
{
    hw.setProcessRunning(502, false);
    // Listing "speakers" first makes its layout the main one, and 0.5 × 0.5 = 0.25 reaches both
    // devices.
    const Rig speakersFirst = tapTo({player}, {"speakers", "usb"}, 0.5f);
    hw.advance(4800);
    EXPECT_NEAR(capturedPeak("speakers", 0), 0.25f, 1e-4);
    EXPECT_NEAR(capturedPeak("usb", 1), 0.25f, 1e-4);
    EXPECT_EQ(speakersFirst.log->outputBufferCount.front(), 1u) << "the speakers' one stereo buffer";
    // The first cycle is a full 512 frames × 2 channels × 4 bytes = 4096.
    EXPECT_EQ(speakersFirst.log->outputBytes.front(), 512u * 8);

    // Process 502 is stopped, so this rig checks only the buffer layout, not the signal.
    const Rig usbFirst = tapTo({hw.processObjectID(502)}, {"usb", "speakers"}, 1.0f);
    hw.advance(512);
    EXPECT_EQ(usbFirst.log->outputBufferCount.front(), 2u) << "the USB device's two mono buffers";
    // Each mono buffer holds 512 frames × 4 bytes.
    EXPECT_EQ(usbFirst.log->outputBytes.front(), 512u * 4);
}

TEST_F(SimRender, DeniedCaptureDeliversSilenceAndStillMutes)
{
    hw.setProcessRunning(502, false);
    hw.setCaptureDenied(true);
    const Rig rig = tapTo({player}, {"speakers"}, 1.0f);
    hw.advance(4800);
    EXPECT_EQ(channelPeak(rig.log->input, 2, 0), 0.0f);
    EXPECT_EQ(capturedPeak("speakers", 0), 0.0f);
    // 4800 frames run as 9 full cycles of 512 (4608) plus a remainder of 192, making 10 calls.
    EXPECT_EQ(rig.log->sampleTimes.size(), 10u) << "the block still runs";
}

TEST_F(SimRender, TheManualClockRunsFullCyclesThenTheRemainder)
{
    const Rig rig = tapTo({player}, {"speakers"}, 1.0f);
    EXPECT_TRUE(rig.log->sampleTimes.empty()) << "nothing runs until the clock is advanced";
    hw.advance(1000);
    // 1000 frames split as 512 + 488, with sample times counting frames from 0.
    EXPECT_EQ(rig.log->outputBytes, (std::vector<UInt32>{512 * 8, 488 * 8}));
    EXPECT_EQ(rig.log->sampleTimes, (std::vector<Float64>{0, 512}));
    EXPECT_EQ(rig.log->input.size(), 1000u * 2);

    ASSERT_EQ(hw.stopDevice(rig.aggregate, rig.proc), noErr);
    EXPECT_EQ(hw.startedIOProcCount(), 0);
    hw.advance(512);
    EXPECT_EQ(rig.log->sampleTimes.size(), 2u) << "a stopped proc is not called";
}

TEST_F(SimRender, IOProcCallsAnswerWithThePlatformsStatuses)
{
    const Rig rig = tapTo({player}, {"speakers"}, 1.0f);
    const auto unknownProc = reinterpret_cast<AudioDeviceIOProcID>(std::uintptr_t(0xdead));
    AudioDeviceIOProcID created = nullptr;
    const auto block = passThrough(std::make_shared<BlockLog>(), 1.0f);
    // The braced initialisers run in order, so each call sees the state the earlier ones left. The
    // second start is accepted, a stop on a stopped proc is accepted, and after the destroy both a
    // second destroy and a start fail.
    struct Case {
        const char* name;
        OSStatus actual;
        OSStatus expected;
    } cases[] = {
        {"create on no device", hw.createIOProcID(&created, 9999, nullptr, block),
         kAudioHardwareBadDeviceError},
        {"create without a block", hw.createIOProcID(&created, rig.aggregate, nullptr, nullptr),
         kAudio_ParamError},
        {"start an unknown proc", hw.startDevice(rig.aggregate, unknownProc),
         kAudioHardwareIllegalOperationError},
        {"start on another device", hw.startDevice(hw.deviceID("usb"), rig.proc),
         kAudioHardwareIllegalOperationError},
        {"start on no device", hw.startDevice(9999, rig.proc), kAudioHardwareBadDeviceError},
        {"start twice", hw.startDevice(rig.aggregate, rig.proc), noErr},
        {"stop", hw.stopDevice(rig.aggregate, rig.proc), noErr},
        {"stop a stopped proc", hw.stopDevice(rig.aggregate, rig.proc), noErr},
        {"stop an unknown proc", hw.stopDevice(rig.aggregate, unknownProc),
         kAudioHardwareIllegalOperationError},
        {"destroy", hw.destroyIOProcID(rig.aggregate, rig.proc), noErr},
        {"destroy again", hw.destroyIOProcID(rig.aggregate, rig.proc), kAudioHardwareIllegalOperationError},
        {"start a destroyed proc", hw.startDevice(rig.aggregate, rig.proc),
         kAudioHardwareIllegalOperationError},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;
    // Both failed creates leave `created` untouched, and the destroy above removed the rig's only
    // proc.
    EXPECT_EQ(created, nullptr);
    EXPECT_EQ(hw.ioProcCount(), 0);
}

TEST_F(SimRender, CaptureKeepsAboutTheLastFourSeconds)
{
    // 5 seconds at 48 kHz are played, but only the last 4 s × 2 channels are kept.
    hw.advance(5 * 48000);
    EXPECT_EQ(hw.capturedAudio("speakers").size(), 4u * 48000 * 2);
    hw.clearCapturedAudio();
    EXPECT_TRUE(hw.capturedAudio("speakers").empty());
    // Clearing the capture also resets the peak meter.
    EXPECT_EQ(hw.peak("speakers", 0), 0.0f);
}

TEST_F(SimRender, SignalsAreAudibleWithinTheirAmplitudeAndRepeatable)
{
    // Each entry gives type, frequency and amplitude. Noise and Tune are given frequency 0.
    const sim::SignalSpec signals[] = {
        {sim::SignalSpec::Type::Noise, 0, 0.3f},
        {sim::SignalSpec::Type::Tune, 0, 0.4f},
        {sim::SignalSpec::Type::Sine, 440, 0.2f},
    };
    for (const sim::SignalSpec& signal : signals) {
        // Two separate hardware instances per signal; equal captures show that even noise repeats
        // exactly.
        std::vector<float> runs[2];
        for (auto& run : runs) {
            SimulatedAudioHardware fresh;
            QString error;
            ASSERT_TRUE(fresh.load(twoDeviceScenario(), &error));
            fresh.setProcessRunning(502, false);
            fresh.setProcessSignal(501, signal);
            fresh.advance(48000);
            run = fresh.capturedAudio("speakers");
        }
        const float peak = channelPeak(runs[0], 2, 0);
        // Over one second the peak must exceed half the amplitude and never exceed the amplitude
        // itself.
        EXPECT_GT(peak, signal.amplitude * 0.5f) << int(signal.type);
        EXPECT_LE(peak, signal.amplitude + 1e-6f) << int(signal.type);
        EXPECT_EQ(runs[0], runs[1]) << int(signal.type);
    }
}

} // namespace

namespace {

// A device made in code is not checked like a scenario's, so its capture bounds itself: however
// absurd the rate, the device is made, plays and holds a bounded capture.
TEST(SimCapture, ADeviceBeyondAnyRealRateKeepsABoundedCapture)
{
    SimulatedAudioHardware hw;
    sim::DeviceSpec huge;
    huge.uid = "huge";
    huge.sampleRate = 1e9;
    // 64 + 64 channels, so a 512-frame cycle captures 512 × 128 = 65536 samples.
    huge.output = {64, 64};
    ASSERT_NE(hw.addDevice(huge), 0u);
    hw.advance(512);
    EXPECT_EQ(hw.capturedAudio("huge").size(), 512u * 128);
}

} // namespace
