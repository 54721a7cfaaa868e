// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestSupport.h"

#include <gtest/gtest.h>

using namespace simtest;
using sim::SimulatedAudioHardware;

namespace {

// The fixture loads twoDeviceScenario and resolves the ids of its three devices and of process
// 501.
class SimProperties : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(hw.load(twoDeviceScenario(), &error)) << error.toStdString();
        speakers = hw.deviceID("speakers");
        usb = hw.deviceID("usb");
        mic = hw.deviceID("mic");
        player = hw.processObjectID(501);
    }

    SimulatedAudioHardware hw;
    AudioObjectID speakers = 0, usb = 0, mic = 0, player = 0;
};

// dev# and prs# list ids in scenario order. dOut and sOut each answer one 4-byte AudioObjectID.
TEST_F(SimProperties, SystemObjectListsPresentDevicesProcessesAndDefaults)
{
    EXPECT_EQ(listOf<AudioObjectID>(readRaw(hw, kAudioObjectSystemObject, address(fourCC("dev#"))).bytes),
              (std::vector<AudioObjectID>{speakers, usb, mic}));
    EXPECT_EQ(listOf<AudioObjectID>(readRaw(hw, kAudioObjectSystemObject, address(fourCC("prs#"))).bytes),
              (std::vector<AudioObjectID>{player, hw.processObjectID(502)}));
    const RawAnswer dOut = readRaw(hw, kAudioObjectSystemObject, address(fourCC("dOut")));
    ASSERT_EQ(dOut.bytes.size(), 4);
    EXPECT_EQ(valueOf<AudioObjectID>(dOut.bytes), speakers);
    EXPECT_EQ(valueOf<AudioObjectID>(readRaw(hw, kAudioObjectSystemObject, address(fourCC("sOut"))).bytes),
              speakers);
}

TEST_F(SimProperties, DeviceAnswersAreByteExact)
{
    EXPECT_EQ(readText(hw, speakers, address(fourCC("uid "))), "speakers");
    EXPECT_EQ(readText(hw, usb, address(fourCC("lnam"))), "USB DAC");
    EXPECT_EQ(valueOf<UInt32>(readRaw(hw, usb, address(fourCC("tran"))).bytes), fourCC("usb "));
    const RawAnswer rate = readRaw(hw, speakers, address(fourCC("nsrt")));
    EXPECT_EQ(rate.bytes.size(), 8);
    EXPECT_EQ(valueOf<Float64>(rate.bytes), 48000.0);
    // nsr# answers AudioValueRange pairs. speakers offers [44100, 44100] and [48000, 48000].
    const auto ranges = listOf<AudioValueRange>(readRaw(hw, speakers, address(fourCC("nsr#"))).bytes);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(ranges[0].mMinimum, 44100.0);
    EXPECT_EQ(ranges[1].mMaximum, 48000.0);
    // A device that lists no ranges offers its nominal rate.
    const auto usbRanges = listOf<AudioValueRange>(readRaw(hw, usb, address(fourCC("nsr#"))).bytes);
    ASSERT_EQ(usbRanges.size(), 1u);
    EXPECT_EQ(usbRanges[0].mMinimum, 48000.0);
    // A device loaded from the scenario reads livn as 1 at once, with no polling as aggregates may
    // need.
    EXPECT_EQ(valueOf<UInt32>(readRaw(hw, speakers, address(fourCC("livn"))).bytes), 1u);

    // Two mono buffers: count, then per buffer channels, bytes for 512 frames, no data.
    const RawAnswer layout = readRaw(hw, usb, address(fourCC("slay"), kAudioObjectPropertyScopeOutput));
    ASSERT_EQ(std::size_t(layout.bytes.size()), audioBufferListSize(2));
    const auto* list = reinterpret_cast<const AudioBufferList*>(layout.bytes.constData());
    ASSERT_EQ(list->mNumberBuffers, 2u);
    for (int i = 0; i < 2; ++i) {
        AudioBuffer buffer;
        // The i-th AudioBuffer starts at the mBuffers offset plus i buffer sizes. It is copied out
        // of the byte array into a local before its fields are read.
        std::memcpy(&buffer,
                    layout.bytes.constData() + offsetof(AudioBufferList, mBuffers) + i * sizeof(AudioBuffer),
                    sizeof(buffer));
        EXPECT_EQ(buffer.mNumberChannels, 1u);
        EXPECT_EQ(buffer.mDataByteSize, 512u * 4u);
        EXPECT_EQ(buffer.mData, nullptr);
    }
    const RawAnswer noInput = readRaw(hw, usb, address(fourCC("slay"), kAudioObjectPropertyScopeInput));
    // usb has no input, so its input layout is a buffer list with a count of 0.
    EXPECT_EQ(valueOf<UInt32>(noInput.bytes), 0u);
    const RawAnswer micLayout = readRaw(hw, mic, address(fourCC("slay"), kAudioObjectPropertyScopeInput));
    EXPECT_EQ(
        reinterpret_cast<const AudioBufferList*>(micLayout.bytes.constData())->mBuffers[0].mNumberChannels,
        1u);

    // stm# lists one stream per output buffer. The second stream's sfmt is a full 40-byte
    // AudioStreamBasicDescription: mono 32-bit linear PCM at the device rate.
    const auto streams = listOf<AudioObjectID>(
        readRaw(hw, usb, address(fourCC("stm#"), kAudioObjectPropertyScopeOutput)).bytes);
    ASSERT_EQ(streams.size(), 2u);
    const RawAnswer format = readRaw(hw, streams[1], address(fourCC("sfmt")));
    ASSERT_EQ(format.bytes.size(), 40);
    const auto asbd = valueOf<AudioStreamBasicDescription>(format.bytes);
    EXPECT_EQ(asbd.mSampleRate, 48000.0);
    EXPECT_EQ(asbd.mFormatID, kAudioFormatLinearPCM);
    EXPECT_EQ(asbd.mChannelsPerFrame, 1u);
    EXPECT_EQ(asbd.mBitsPerChannel, 32u);
    EXPECT_EQ(asbd.mBytesPerFrame, 4u);
}

// Volume and mute exist in output scope on speakers only. The same selector at the default scope
// of address() is absent, even on speakers.
TEST_F(SimProperties, VolumeAndMuteExistOnlyWhereTheDeviceHasThem)
{
    const auto volume = address(fourCC("vmvc"), kAudioObjectPropertyScopeOutput);
    const auto mute = address(fourCC("mute"), kAudioObjectPropertyScopeOutput);
    EXPECT_TRUE(hw.hasProperty(speakers, volume));
    EXPECT_EQ(valueOf<Float32>(readRaw(hw, speakers, volume).bytes), 0.5f);
    EXPECT_EQ(valueOf<UInt32>(readRaw(hw, speakers, mute).bytes), 0u);
    EXPECT_FALSE(hw.hasProperty(usb, volume));
    EXPECT_FALSE(hw.hasProperty(usb, mute));
    EXPECT_FALSE(hw.hasProperty(speakers, address(fourCC("vmvc"))));
}

// piro reads 1 only while the process is running and its signal is not silence. Stopping it, or
// setting Silence while it runs, gives 0.
TEST_F(SimProperties, ProcessAnswers)
{
    EXPECT_EQ(valueOf<SInt32>(readRaw(hw, player, address(fourCC("ppid"))).bytes), 501);
    EXPECT_EQ(readText(hw, player, address(fourCC("pbid"))), "org.example.Player");
    const auto piro = [&] { return valueOf<UInt32>(readRaw(hw, player, address(fourCC("piro"))).bytes); };
    EXPECT_EQ(piro(), 1u);
    hw.setProcessRunning(501, false);
    EXPECT_EQ(piro(), 0u);
    hw.setProcessRunning(501, true);
    hw.setProcessSignal(501, {sim::SignalSpec::Type::Silence});
    EXPECT_EQ(piro(), 0u) << "running but silent is not producing output";

    sim::ProcessSpec anonymous;
    anonymous.pid = 777;
    const AudioObjectID id = hw.addProcess(anonymous);
    // A process added with no bundle id answers pbid as an empty text rather than an error.
    EXPECT_EQ(readText(hw, id, address(fourCC("pbid"))), "") << "no bundle id reads as an empty text";
}

// An override answers its bytes verbatim: a 3-byte dev# reports size 3. A list containing id 0
// comes back unfiltered. A capacity of 8 truncates the 12 bytes to 8. An override with a status
// makes reads fail with it. removeProperty hides a property, and clearOverrides undoes both
// overrides and removals.
TEST_F(SimProperties, OverridesAnswerExactBytesAndRemovedPropertiesVanish)
{
    const auto devices = address(fourCC("dev#"));
    hw.overrideProperty(kAudioObjectSystemObject, devices, QByteArray("\x01\x02\x03", 3));
    UInt32 size = 0;
    EXPECT_EQ(hw.getPropertyDataSize(kAudioObjectSystemObject, devices, &size), noErr);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(readRaw(hw, kAudioObjectSystemObject, devices).bytes, QByteArray("\x01\x02\x03", 3));

    const std::vector<AudioObjectID> withZero{speakers, 0, usb};
    hw.overrideProperty(kAudioObjectSystemObject, devices,
                        QByteArray(reinterpret_cast<const char*>(withZero.data()), 12));
    EXPECT_EQ(listOf<AudioObjectID>(readRaw(hw, kAudioObjectSystemObject, devices).bytes), withZero);
    EXPECT_EQ(readRaw(hw, kAudioObjectSystemObject, devices, 8).bytes.size(), 8)
        << "a short capacity truncates";

    hw.overrideProperty(speakers, address(fourCC("nsrt")), QByteArray(8, '\0'),
                        kAudioHardwareUnspecifiedError);
    EXPECT_EQ(readRaw(hw, speakers, address(fourCC("nsrt"))).status, kAudioHardwareUnspecifiedError);

    hw.removeProperty(usb, address(fourCC("uid ")));
    EXPECT_FALSE(hw.hasProperty(usb, address(fourCC("uid "))));
    EXPECT_EQ(readRaw(hw, usb, address(fourCC("uid ")), 8).status, kAudioHardwareUnknownPropertyError);

    hw.clearOverrides();
    EXPECT_EQ(readText(hw, usb, address(fourCC("uid "))), "usb");
    EXPECT_EQ(listOf<AudioObjectID>(readRaw(hw, kAudioObjectSystemObject, devices).bytes).size(), 3u);
}

// WriteCase is one row of the write table. Its bytes are written as given, except for the
// system-object rows, whose bytes are filled in by the loop.
struct WriteCase {
    const char* name;
    const char* deviceUID; // nullptr: the system object
    AudioObjectPropertyAddress address;
    QByteArray bytes;
    OSStatus status;
};

// bytesOf copies the value's object representation, so its size is sizeof(T). For example, a
// Float32 yields 4 bytes, which the 8-byte rate property refuses by size.
template <typename T> QByteArray bytesOf(T value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof(T));
}

TEST_F(SimProperties, WritesCheckSizeRangeAndWritability)
{
    // Rows apply in order against one hardware, so the reads after the loop see the last
    // successful write of each property.
    const WriteCase cases[] = {
        {"offered rate", "speakers", address(fourCC("nsrt")), bytesOf<Float64>(44100), noErr},
        {"rate not offered", "speakers", address(fourCC("nsrt")), bytesOf<Float64>(96000),
         kAudioHardwareIllegalOperationError},
        {"rate of wrong size", "speakers", address(fourCC("nsrt")), bytesOf<Float32>(48000),
         kAudioHardwareBadPropertySizeError},
        {"volume", "speakers", address(fourCC("vmvc"), kAudioObjectPropertyScopeOutput),
         bytesOf<Float32>(0.25f), noErr},
        {"volume on a device without one", "usb", address(fourCC("vmvc"), kAudioObjectPropertyScopeOutput),
         bytesOf<Float32>(0.25f), kAudioHardwareUnknownPropertyError},
        {"mute", "speakers", address(fourCC("mute"), kAudioObjectPropertyScopeOutput), bytesOf<UInt32>(1),
         noErr},
        {"read-only name", "speakers", address(fourCC("lnam")), bytesOf<void*>(nullptr),
         kAudioHardwareIllegalOperationError},
        {"default output to an input-only device", nullptr, address(fourCC("dOut")), QByteArray(),
         kAudioHardwareIllegalOperationError},
        {"default output", nullptr, address(fourCC("dOut")), QByteArray(), noErr},
    };
    for (const WriteCase& c : cases) {
        QByteArray bytes = c.bytes;
        if (!c.deviceUID) // the default-output rows name their target by id
            bytes = bytesOf<AudioObjectID>(c.status == noErr ? usb : mic);
        const AudioObjectID object = c.deviceUID ? hw.deviceID(c.deviceUID) : kAudioObjectSystemObject;
        EXPECT_EQ(hw.setPropertyData(object, c.address, UInt32(bytes.size()), bytes.constData()), c.status)
            << c.name;
    }
    // 44100 from the first row survives the refused 96000 and 4-byte writes.
    EXPECT_EQ(valueOf<Float64>(readRaw(hw, speakers, address(fourCC("nsrt"))).bytes), 44100.0);
    EXPECT_EQ(valueOf<Float32>(
                  readRaw(hw, speakers, address(fourCC("vmvc"), kAudioObjectPropertyScopeOutput)).bytes),
              0.25f);
    EXPECT_EQ(valueOf<UInt32>(
                  readRaw(hw, speakers, address(fourCC("mute"), kAudioObjectPropertyScopeOutput)).bytes),
              1u);
    EXPECT_EQ(hw.defaultOutputUID(), QString("usb"));
}

TEST_F(SimProperties, TapAndAggregateAnswerLikeTheirDevices)
{
    // The tap mixes player down to stereo. It is private and muted while tapped, and it has a
    // fresh uuid so it cannot clash with other taps.
    CATapDescription tap = CATapDescription::stereoMixdownOfProcesses({player});
    tap.uuid = QUuid::createUuid();
    tap.muteBehavior = CATapMutedWhenTapped;
    tap.isPrivate = true;
    AudioObjectID tapID = 0;
    ASSERT_EQ(hw.createProcessTap(tap, &tapID), noErr);
    // tuid answers the uuid upper-cased and without braces.
    EXPECT_EQ(readText(hw, tapID, address(fourCC("tuid"))),
              tap.uuid.toString(QUuid::WithoutBraces).toUpper());
    const auto tapFormat =
        valueOf<AudioStreamBasicDescription>(readRaw(hw, tapID, address(fourCC("tfmt"))).bytes);
    EXPECT_EQ(tapFormat.mSampleRate, 48000.0);
    EXPECT_EQ(tapFormat.mChannelsPerFrame, 2u);
    EXPECT_EQ(tapFormat.mFormatFlags & kAudioFormatFlagIsFloat, kAudioFormatFlagIsFloat);

    // The tap is named here in the lower-case form QUuid::toString gives, while tuid reads
    // upper-case, and creation still succeeds. usb is both master and clock.
    const QVariantMap description{
        {"name", "Quillmere-Player"},
        {"uid", "AGG-1"},
        {"master", "usb"},
        {"clock", "usb"},
        {"private", true},
        {"stacked", false},
        {"tapautostart", true},
        {"subdevices", QVariantList{QVariantMap{{"uid", "usb"}, {"drift", false}}}},
        {"taps",
         QVariantList{QVariantMap{{"uid", tap.uuid.toString(QUuid::WithoutBraces)}, {"drift", true}}}},
    };
    AudioObjectID agg = 0;
    ASSERT_EQ(hw.createAggregateDevice(description, &agg), noErr);
    EXPECT_NE(agg, 0u);
    EXPECT_EQ(readText(hw, agg, address(fourCC("uid "))), "AGG-1");
    EXPECT_EQ(readText(hw, agg, address(fourCC("lnam"))), "Quillmere-Player");
    // The aggregate reports transport grup and takes its rate from its usb sub-device.
    EXPECT_EQ(valueOf<UInt32>(readRaw(hw, agg, address(fourCC("tran"))).bytes), fourCC("grup"));
    EXPECT_EQ(valueOf<Float64>(readRaw(hw, agg, address(fourCC("nsrt"))).bytes), 48000.0);
    EXPECT_EQ(valueOf<UInt32>(readRaw(hw, agg, address(fourCC("livn"))).bytes), 1u);
    // Output layout comes from usb, giving two mono buffers. Input layout comes from the stereo
    // tap, giving one buffer of two channels.
    const RawAnswer out = readRaw(hw, agg, address(fourCC("slay"), kAudioObjectPropertyScopeOutput));
    EXPECT_EQ(valueOf<UInt32>(out.bytes), 2u) << "the main sub-device's two mono buffers";
    const RawAnswer in = readRaw(hw, agg, address(fourCC("slay"), kAudioObjectPropertyScopeInput));
    ASSERT_EQ(valueOf<UInt32>(in.bytes), 1u);
    EXPECT_EQ(reinterpret_cast<const AudioBufferList*>(in.bytes.constData())->mBuffers[0].mNumberChannels,
              2u);
    // The one input stream answers the tap's two-channel format under tfmt and also has an sfmt
    // property.
    const auto inStreams = listOf<AudioObjectID>(
        readRaw(hw, agg, address(fourCC("stm#"), kAudioObjectPropertyScopeInput)).bytes);
    ASSERT_EQ(inStreams.size(), 1u);
    EXPECT_EQ(valueOf<AudioStreamBasicDescription>(readRaw(hw, inStreams[0], address(fourCC("tfmt"))).bytes)
                  .mChannelsPerFrame,
              2u);
    EXPECT_TRUE(hw.hasProperty(inStreams[0], address(fourCC("sfmt"))));

    const auto devices =
        listOf<AudioObjectID>(readRaw(hw, kAudioObjectSystemObject, address(fourCC("dev#"))).bytes);
    // The aggregate was created private, so dev# leaves it out.
    EXPECT_EQ(std::count(devices.begin(), devices.end(), agg), 0) << "a private aggregate is not listed";
}

// A removed process's old id stops answering. Re-adding the same pid yields a larger id, and a
// reload numbers every object beyond all earlier ids.
TEST_F(SimProperties, ObjectIdsAreNeverReused)
{
    const AudioObjectID before = hw.processObjectID(502);
    hw.removeProcess(502);
    EXPECT_EQ(hw.processObjectID(502), 0u);
    EXPECT_EQ(readRaw(hw, before, address(fourCC("ppid")), 4).status, kAudioHardwareBadObjectError);
    sim::ProcessSpec again;
    again.pid = 502;
    const AudioObjectID after = hw.addProcess(again);
    EXPECT_GT(after, before);

    QString error;
    ASSERT_TRUE(hw.load(twoDeviceScenario(), &error));
    EXPECT_GT(hw.deviceID("speakers"), after) << "a reload numbers its objects afresh";
}

} // namespace
