// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/fixtures/SimulatedHardwareFixture.h"

#include "audio/devices/AudioDeviceReader.h"

#include <QStringList>

using namespace coreaudio;

namespace {

// Tests how `AudioDeviceReader` turns the fixture's simulated devices into sorted output and input
// lists. Each test adds devices with `addDevice` (uid, name, transport, then per-stream output and
// input channel counts) or with a full `sim::DeviceSpec`, then reads them back. Outputs sort by
// transport key, then by name with case ignored and numbers compared by value, and equal names
// keep the system order. Fields that cannot be read either get a fallback value or cause the
// device to be dropped.
class AudioDeviceReaderTest : public SimulatedHardwareFixture {};

// Generic over any list of records that have a `name` field. It is used to compare order.
QStringList namesOf(const auto& devices)
{
    QStringList names;
    for (const auto& device : devices)
        names << device.name;
    return names;
}

TEST_F(AudioDeviceReaderTest, OutputsSortByTransportKeyThenNumericName)
{
    addDevice("bt", "Aardvark Headphones", kAudioDeviceTransportTypeBluetooth);
    addDevice("hdmi", "Beamer", kAudioDeviceTransportTypeHDMI);
    addDevice("spk10", "Speakers 10", kAudioDeviceTransportTypeBuiltIn);
    addDevice("air", "Bar Speaker", kAudioDeviceTransportTypeAirPlay);
    addDevice("thun", "Dock", kAudioDeviceTransportTypeThunderbolt);
    addDevice("spk2", "speakers 2", kAudioDeviceTransportTypeBuiltIn);
    addDevice("usb", "Cable DAC", kAudioDeviceTransportTypeUSB);
    addDevice("auto", "Auto", kAudioDeviceTransportTypeAutoAggregate);
    addDevice("virt", "Loopback", kAudioDeviceTransportTypeVirtual);
    addDevice("grup", "Group", kAudioDeviceTransportTypeAggregate);

    // Expected order by sort key: builtIn 0, usb and thunderbolt 1, hdmi 2, aggregate 3, bluetooth
    // and airPlay 4, virtual 5, auto aggregate counted as unknown 6. Within key 0, "speakers 2"
    // comes before "Speakers 10" because 2 < 10 and case is ignored.
    const auto devices = AudioDeviceReader::outputDevices();
    EXPECT_EQ(namesOf(devices),
              (QStringList{"speakers 2", "Speakers 10", "Cable DAC", "Dock", "Beamer", "Group",
                           "Aardvark Headphones", "Bar Speaker", "Loopback", "Auto"}));
    // Index 5 is "Group", the plain aggregate. The auto-aggregate maps to unknown and is not
    // flagged, so exactly one device is an aggregate.
    EXPECT_TRUE(devices[5].isAggregate);
    EXPECT_EQ(
        std::count_if(devices.begin(), devices.end(), [](const AudioDevice& d) { return d.isAggregate; }), 1);
}

TEST_F(AudioDeviceReaderTest, EqualNamesKeepTheSystemOrder)
{
    // The two names differ only in case, so they compare equal and the sort must keep the order
    // the system reported them in.
    const AudioObjectID first = addDevice("one", "Twin", kAudioDeviceTransportTypeUSB);
    const AudioObjectID second = addDevice("two", "twin", kAudioDeviceTransportTypeUSB);
    const auto devices = AudioDeviceReader::outputDevices();
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].id, first);
    EXPECT_EQ(devices[1].id, second);
}

TEST_F(AudioDeviceReaderTest, OutputRecordCarriesEveryField)
{
    sim::DeviceSpec spec;
    spec.uid = "dac";
    spec.name = "DAC";
    spec.transport = kAudioDeviceTransportTypeUSB;
    spec.sampleRate = 96000;
    spec.sampleRates = {{48000, 48000}, {96000, 96000}};
    spec.output = {2, 2};
    spec.volume = 0.4f;
    spec.mute = false;
    const AudioObjectID id = hardware->addDevice(spec);

    // The argument lists UIDs hidden by the user. "elsewhere" matches no device and is simply
    // ignored.
    const auto devices = AudioDeviceReader::outputDevices({"dac", "elsewhere"});
    ASSERT_EQ(devices.size(), 1u);
    // The 4 is the two output streams of two channels each, summed. The two offered rates come
    // from the spec's two listed ranges.
    EXPECT_EQ(devices[0], (AudioDevice{id, "dac", "DAC", 4, AudioTransport::usb, 96000, false, true, true,
                                       true, QList<double>{48000, 96000}}));
    // Read without a hidden list, the same device is not marked hidden.
    EXPECT_FALSE(AudioDeviceReader::outputDevices()[0].isHiddenByUser);
}

TEST_F(AudioDeviceReaderTest, EachControlIsReadOnItsOwn)
{
    struct Case {
        const char* uid;
        std::optional<float> volume;
        std::optional<bool> mute;
    };
    const Case cases[] = {
        {"volume", 0.5f, std::nullopt},
        {"mute", std::nullopt, true},
        {"neither", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        sim::DeviceSpec spec;
        spec.uid = c.uid;
        spec.name = c.uid;
        spec.transport = kAudioDeviceTransportTypeUSB;
        // A single two-channel output stream, so every case shows up in the output list.
        spec.output = {2};
        spec.volume = c.volume;
        spec.mute = c.mute;
        hardware->addDevice(spec);
    }
    const auto devices = AudioDeviceReader::outputDevices();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uid);
        const auto device = std::find_if(devices.begin(), devices.end(),
                                         [&](const AudioDevice& d) { return d.uid == c.uid; });
        ASSERT_NE(device, devices.end());
        // Settability follows only whether the control exists on the device.
        EXPECT_EQ(device->isVolumeSettable, c.volume.has_value());
        EXPECT_EQ(device->isMuteSettable, c.mute.has_value());
        // Only the nominal rate: nothing to choose.
        EXPECT_EQ(device->offeredSampleRates, QList<double>{48000});
    }
}

TEST_F(AudioDeviceReaderTest, StreamDirectionDecidesWhichListsADeviceIsIn)
{
    // Empty channel lists mean the device has no stream in that direction.
    addDevice("out", "Speakers", kAudioDeviceTransportTypeBuiltIn, {2}, {});
    addDevice("in", "Microphone", kAudioDeviceTransportTypeBuiltIn, {}, {1});
    addDevice("both", "Headset", kAudioDeviceTransportTypeUSB, {2}, {1});

    // Outputs follow the transport key: builtIn "Speakers" comes before usb "Headset", even though
    // "Headset" sorts first by name.
    EXPECT_EQ(namesOf(AudioDeviceReader::outputDevices()), (QStringList{"Speakers", "Headset"}));
    const auto inputs = AudioDeviceReader::inputDevices();
    // Inputs sort by name alone, whatever their transport.
    EXPECT_EQ(namesOf(inputs), (QStringList{"Headset", "Microphone"}));
    // `inputs[0]` is "Headset", with its one input channel and usb transport.
    EXPECT_EQ(inputs[0].inputChannels, 1);
    EXPECT_EQ(inputs[0].transport, AudioTransport::usb);
}

TEST_F(AudioDeviceReaderTest, UnreadableFieldsFallBackOrDropTheDevice)
{
    const AudioObjectID noUID = addDevice("gone", "No UID", kAudioDeviceTransportTypeUSB, {2}, {2});
    // Without a UID the device is dropped from both lists.
    hardware->removeProperty(noUID, address(kAudioDevicePropertyDeviceUID));
    const AudioObjectID noName = addDevice("noname", "x", kAudioDeviceTransportTypeUSB, {2}, {2});
    hardware->removeProperty(noName, address(kAudioObjectPropertyName));
    const AudioObjectID nullName = addDevice("nullname", "x", kAudioDeviceTransportTypeUSB);
    // A pointer-sized run of zero bytes stands for a null name, which is treated like a missing
    // one.
    hardware->overrideProperty(nullName, address(kAudioObjectPropertyName), QByteArray(sizeof(void*), '\0'));
    addDevice("emptyname", "", kAudioDeviceTransportTypeUSB);
    const AudioObjectID noRate = addDevice("norate", "Rateless", kAudioDeviceTransportTypeUSB);
    // The value is present but the read reports an error, so the rate falls back to 0.
    hardware->overrideProperty(noRate, address(kAudioDevicePropertyNominalSampleRate),
                               bytesOf(Float64(48000)), kAudioHardwareUnspecifiedError);
    const AudioObjectID noTransport = addDevice("notran", "Transportless", kAudioDeviceTransportTypeUSB);
    hardware->removeProperty(noTransport, address(kAudioDevicePropertyTransportType));
    const AudioObjectID noLayout = addDevice("nolayout", "Layoutless", kAudioDeviceTransportTypeUSB);
    // A failed stream-configuration read counts as zero output channels, so this device leaves the
    // output list.
    hardware->overrideProperty(
        noLayout, address(kAudioDevicePropertyStreamConfiguration, kAudioObjectPropertyScopeOutput),
        QByteArray(), kAudioHardwareUnspecifiedError);

    const auto devices = AudioDeviceReader::outputDevices();
    QStringList uids;
    for (const auto& device : devices)
        uids << device.uid;
    // "gone" and "nolayout" are dropped. The four usb devices sort by name: "Rateless" comes
    // first, then the three "Unknown device" entries in system order. "notran" is unknown, key 6,
    // so it comes last.
    EXPECT_EQ(uids, (QStringList{"norate", "noname", "nullname", "emptyname", "notran"}));
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(devices[i].name, "Unknown device");
    EXPECT_EQ(devices[0].sampleRate, 0.0);
    EXPECT_EQ(devices[4].transport, AudioTransport::unknown);

    // Of the devices that remain, only "noname" was given input channels.
    const auto inputs = AudioDeviceReader::inputDevices();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].uid, "noname");
}

TEST_F(AudioDeviceReaderTest, EmptyUIDIsAccepted)
{
    // An empty string counts as a UID, not as a missing one.
    addDevice("", "Blank", kAudioDeviceTransportTypeUSB);
    const auto devices = AudioDeviceReader::outputDevices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].uid, "");
}

} // namespace
