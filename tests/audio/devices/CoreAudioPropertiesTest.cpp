// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/fixtures/SimulatedHardwareFixture.h"

#include "audio/devices/CoreAudioProperties.h"
#include "platform/system/Clock.h"

using namespace coreaudio;
using namespace std::chrono_literals;

namespace {

// Tests the low-level property reads against the simulated hardware. A read counts only if it
// succeeds and returns the expected size, otherwise the caller sees an empty or absent result or a
// fixed fallback. `channelCount` sums buffers but reads only the bytes actually returned.
// `waitUntilReady` polls a new aggregate on a `ManualClock`, so its timing can be checked exactly
// without real waiting. Stream-format helpers turn each input stream into "rateHz/channelsch" and
// prefer a tap format over the virtual one.
class CoreAudioPropertiesTest : public SimulatedHardwareFixture {};

TEST_F(CoreAudioPropertiesTest, ObjectListDropsZeroIdsAndRejectsShortAnswers)
{
    const auto devices = address(kAudioHardwarePropertyDevices);

    // Zero ids are dropped, so {7, 0, 9, 0} becomes {7, 9}.
    hardware->overrideProperty(kAudioObjectSystemObject, devices, bytesOf(std::vector<UInt32>{7, 0, 9, 0}));
    EXPECT_EQ(CoreAudioProperties::readObjectList(kAudioObjectSystemObject, kAudioHardwarePropertyDevices),
              (std::vector<AudioObjectID>{7, 9}));

    // Three bytes cannot hold even one four-byte id, so the result is empty.
    hardware->overrideProperty(kAudioObjectSystemObject, devices, QByteArray(3, '\x01'));
    EXPECT_TRUE(
        CoreAudioProperties::readObjectList(kAudioObjectSystemObject, kAudioHardwarePropertyDevices).empty());

    // A trailing partial id is not read as an id.
    hardware->overrideProperty(kAudioObjectSystemObject, devices,
                               bytesOf(std::vector<UInt32>{4, 5}) + QByteArray(2, '\x01'));
    EXPECT_EQ(CoreAudioProperties::readObjectList(kAudioObjectSystemObject, kAudioHardwarePropertyDevices),
              (std::vector<AudioObjectID>{4, 5}));

    // The bytes are right but the status is an error, and the error wins.
    hardware->overrideProperty(kAudioObjectSystemObject, devices, bytesOf(std::vector<UInt32>{4, 5}),
                               kAudioHardwareUnspecifiedError);
    EXPECT_TRUE(
        CoreAudioProperties::readObjectList(kAudioObjectSystemObject, kAudioHardwarePropertyDevices).empty());

    hardware->removeProperty(kAudioObjectSystemObject, devices);
    EXPECT_TRUE(
        CoreAudioProperties::readObjectList(kAudioObjectSystemObject, kAudioHardwarePropertyDevices).empty());
}

TEST_F(CoreAudioPropertiesTest, ValueNeedsExactSizeAndSuccess)
{
    const AudioObjectID device = addDevice("spk", "Speakers", kAudioDeviceTransportTypeBuiltIn);
    const auto rate = address(kAudioDevicePropertyNominalSampleRate);

    hardware->overrideProperty(device, rate, bytesOf(Float64(44100)));
    EXPECT_EQ(CoreAudioProperties::readValue<Float64>(device, kAudioDevicePropertyNominalSampleRate),
              44100.0);
    // Four bytes where eight are expected.
    hardware->overrideProperty(device, rate, bytesOf(Float32(44100)));
    EXPECT_EQ(CoreAudioProperties::readValue<Float64>(device, kAudioDevicePropertyNominalSampleRate),
              std::nullopt);
    // Even with the right size, an error status means no value.
    hardware->overrideProperty(device, rate, bytesOf(Float64(44100)), kAudioHardwareBadDeviceError);
    EXPECT_EQ(CoreAudioProperties::readValue<Float64>(device, kAudioDevicePropertyNominalSampleRate),
              std::nullopt);
    hardware->removeProperty(device, rate);
    EXPECT_EQ(CoreAudioProperties::readValue<Float64>(device, kAudioDevicePropertyNominalSampleRate),
              std::nullopt);
}

TEST_F(CoreAudioPropertiesTest, NominalRateFallsBackTo48000WhenUnusable)
{
    const AudioObjectID device = addDevice("spk", "Speakers", kAudioDeviceTransportTypeBuiltIn);
    const auto rate = address(kAudioDevicePropertyNominalSampleRate);

    hardware->overrideProperty(device, rate, bytesOf(Float64(96000)));
    EXPECT_EQ(CoreAudioProperties::nominalSampleRate(device), 96000.0f);
    // A zero or negative rate is unusable and falls back to 48000, as does a missing property or
    // object 0.
    hardware->overrideProperty(device, rate, bytesOf(Float64(0)));
    EXPECT_EQ(CoreAudioProperties::nominalSampleRate(device), 48000.0f);
    hardware->overrideProperty(device, rate, bytesOf(Float64(-44100)));
    EXPECT_EQ(CoreAudioProperties::nominalSampleRate(device), 48000.0f);
    hardware->removeProperty(device, rate);
    EXPECT_EQ(CoreAudioProperties::nominalSampleRate(device), 48000.0f);
    EXPECT_EQ(CoreAudioProperties::nominalSampleRate(0), 48000.0f);
}

TEST_F(CoreAudioPropertiesTest, StringReadsTextAndTurnsNullOrMissingIntoNone)
{
    const AudioObjectID device = addDevice("spk-uid", "Speakers", kAudioDeviceTransportTypeBuiltIn);
    EXPECT_EQ(CoreAudioProperties::readString(device, kAudioDevicePropertyDeviceUID), QString("spk-uid"));

    // Pointer-sized zero bytes stand for a null string, which is treated like a missing one.
    hardware->overrideProperty(device, address(kAudioObjectPropertyName), QByteArray(sizeof(void*), '\0'));
    EXPECT_EQ(CoreAudioProperties::readString(device, kAudioObjectPropertyName), std::nullopt);
    hardware->removeProperty(device, address(kAudioDevicePropertyDeviceUID));
    EXPECT_EQ(CoreAudioProperties::readString(device, kAudioDevicePropertyDeviceUID), std::nullopt);
    // 999 is not an object in the simulation.
    EXPECT_EQ(CoreAudioProperties::readString(999, kAudioDevicePropertyDeviceUID), std::nullopt);
}

TEST_F(CoreAudioPropertiesTest, ChannelCountSumsEveryBufferOfTheScope)
{
    const AudioObjectID device =
        addDevice("multi", "Interface", kAudioDeviceTransportTypeUSB, /*output*/ {1, 1, 2}, /*input*/ {2});
    // The three output buffers give 1 + 1 + 2 = 4 channels.
    EXPECT_EQ(CoreAudioProperties::channelCount(device, kAudioObjectPropertyScopeOutput), 4);
    EXPECT_EQ(CoreAudioProperties::channelCount(device, kAudioObjectPropertyScopeInput), 2);

    const AudioObjectID outputOnly = addDevice("out", "Speakers", kAudioDeviceTransportTypeBuiltIn, {2}, {});
    EXPECT_EQ(CoreAudioProperties::channelCount(outputOnly, kAudioObjectPropertyScopeInput), 0);

    hardware->overrideProperty(
        device, address(kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeOutput),
        QByteArray(), kAudioHardwareUnspecifiedError);
    // A failed read counts as zero channels rather than reporting an error.
    EXPECT_EQ(CoreAudioProperties::channelCount(device, kAudioObjectPropertyScopeOutput), 0);
}

TEST_F(CoreAudioPropertiesTest, ChannelCountNeverReadsPastTheBytesReturned)
{
    const AudioObjectID device = addDevice("liar", "Liar", kAudioDeviceTransportTypeUSB);
    // The list claims 50 buffers but carries one.
    AudioBufferList list;
    list.mNumberBuffers = 50;
    list.mBuffers[0].mNumberChannels = 2;
    hardware->overrideProperty(
        device, address(kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeOutput),
        bytesOf(list));
    // Only buffers that fit whole within the returned bytes are summed, which here is the one
    // two-channel buffer.
    EXPECT_EQ(CoreAudioProperties::channelCount(device, kAudioObjectPropertyScopeOutput), 2);
}

// Builds a private aggregate over one built-in device. `ManualClock` advances only when slept on,
// so timing checks are exact.
class WaitUntilReadyTest : public SimulatedHardwareFixture {
protected:
    AudioObjectID createAggregate()
    {
        addDevice("spk", "Speakers", kAudioDeviceTransportTypeBuiltIn);
        QVariantMap sub{{kAudioSubDeviceUIDKey, "spk"}};
        QVariantMap description{{kAudioAggregateDeviceNameKey, "Agg"},
                                {kAudioAggregateDeviceUIDKey, "agg-uid"},
                                {kAudioAggregateDeviceMainSubDeviceKey, "spk"},
                                {kAudioAggregateDeviceIsPrivateKey, true},
                                {kAudioAggregateDeviceSubDeviceListKey, QVariantList{sub}}};
        AudioObjectID id = 0;
        // `EXPECT` rather than `ASSERT` because the helper returns a value. If creation fails, the
        // id stays 0.
        EXPECT_EQ(AudioHardwareCreateAggregateDevice(description, &id), noErr);
        return id;
    }

    ManualClock clock;
};

TEST_F(WaitUntilReadyTest, AnswersTrueAtTheFirstAlivePoll)
{
    hardware->setAggregateAliveAfterPolls(2);
    const AudioObjectID aggregate = createAggregate();
    const auto start = clock.now();

    EXPECT_TRUE(CoreAudioProperties::waitUntilReady(aggregate, 2.0, clock));
    EXPECT_EQ(clock.sleepCount(), 2);
    // Two polls before the aggregate is alive mean two sleeps, and 40 ms over 2 sleeps shows a 20
    // ms poll interval.
    EXPECT_EQ(clock.now() - start, 40ms);
}

TEST_F(WaitUntilReadyTest, GivesUpAtTheDeadline)
{
    hardware->setAggregatesNeverAlive(true);
    const AudioObjectID aggregate = createAggregate();
    const auto start = clock.now();

    EXPECT_FALSE(CoreAudioProperties::waitUntilReady(aggregate, 2.0, clock));
    EXPECT_EQ(clock.sleepCount(), 100);
    // A 2 s timeout at 20 ms per poll gives 100 sleeps, ending exactly at the deadline.
    EXPECT_EQ(clock.now() - start, 2s);
}

TEST_F(WaitUntilReadyTest, NoTimeoutMeansNoWait)
{
    const AudioObjectID aggregate = createAggregate();
    // A zero or negative timeout returns false at once without sleeping.
    EXPECT_FALSE(CoreAudioProperties::waitUntilReady(aggregate, 0.0, clock));
    EXPECT_FALSE(CoreAudioProperties::waitUntilReady(aggregate, -1.0, clock));
    EXPECT_EQ(clock.sleepCount(), 0);
}

TEST_F(CoreAudioPropertiesTest, InputStreamFormatsDescribeEachStream)
{
    const AudioObjectID device = addDevice("mic", "Mic", kAudioDeviceTransportTypeUSB, {}, {2});
    const auto streams = CoreAudioProperties::readObjectList(device, kAudioDevicePropertyStreams,
                                                             kAudioObjectPropertyScopeInput);
    ASSERT_EQ(streams.size(), 1u);
    // The default simulated stream is 48000 Hz with 2 channels.
    EXPECT_EQ(CoreAudioProperties::inputStreamFormats(device), QStringList{"48000Hz/2ch"});

    AudioStreamBasicDescription format;
    // 44100.9 is expected as "44100", so the fraction is dropped rather than rounded.
    format.mSampleRate = 44100.9;
    format.mChannelsPerFrame = 1;
    hardware->overrideProperty(streams[0], address(kAudioStreamPropertyVirtualFormat), bytesOf(format));
    EXPECT_EQ(CoreAudioProperties::inputStreamFormats(device), QStringList{"44100Hz/1ch"});

    hardware->overrideProperty(streams[0], address(kAudioStreamPropertyVirtualFormat), bytesOf(format),
                               kAudioHardwareUnspecifiedError);
    // An unreadable stream gives "?", keeping one entry per stream.
    EXPECT_EQ(CoreAudioProperties::inputStreamFormats(device), QStringList{"?"});

    const AudioObjectID outputOnly = addDevice("spk", "Speakers", kAudioDeviceTransportTypeBuiltIn);
    // A device with no input streams gives an empty list.
    EXPECT_TRUE(CoreAudioProperties::inputStreamFormats(outputOnly).isEmpty());
}

TEST_F(CoreAudioPropertiesTest, StreamFormatPrefersTheTapFormat)
{
    const AudioObjectID object = addDevice("spk", "Speakers", kAudioDeviceTransportTypeBuiltIn);
    AudioStreamBasicDescription virtualFormat;
    virtualFormat.mSampleRate = 48000;
    AudioStreamBasicDescription tapFormat;
    tapFormat.mSampleRate = 96000;
    hardware->overrideProperty(object, address(kAudioStreamPropertyVirtualFormat), bytesOf(virtualFormat));
    EXPECT_EQ(CoreAudioProperties::readStreamFormat(object)->mSampleRate, 48000);
    hardware->overrideProperty(object, address(kAudioTapPropertyFormat), bytesOf(tapFormat));
    // Once a tap format is readable, it takes precedence over the virtual format.
    EXPECT_EQ(CoreAudioProperties::readStreamFormat(object)->mSampleRate, 96000);
    // A tap whose format cannot be read does not fall back to the other property.
    hardware->overrideProperty(object, address(kAudioTapPropertyFormat), bytesOf(tapFormat),
                               kAudioHardwareUnspecifiedError);
    EXPECT_EQ(CoreAudioProperties::readStreamFormat(object), std::nullopt);
}

} // namespace
