// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/fixtures/SimulatedHardwareFixture.h"

#include "audio/devices/CoreAudioProperties.h"
#include "audio/devices/DeviceVolume.h"

using namespace coreaudio;

namespace {

// Each test builds simulated devices through the fixture's hardware and reads or writes them only
// through DeviceVolume's static calls, so every result passes through the simulated property
// layer.
class DeviceVolumeTest : public SimulatedHardwareFixture {
protected:
    // A built-in two-channel output that has both volume and mute controls, starting at 0.5 and
    // unmuted, so reads return values and writes have somewhere to land.
    AudioObjectID addControlledDevice()
    {
        sim::DeviceSpec spec;
        spec.uid = "spk";
        spec.name = "Speakers";
        spec.transport = kAudioDeviceTransportTypeBuiltIn;
        spec.output = {2};
        spec.volume = 0.5f;
        spec.mute = false;
        return hardware->addDevice(spec);
    }

    // Adds a plain USB device and overrides its available-nominal-rates property with the raw
    // bytes of `ranges`, so availableSampleRates sees exactly these ranges and nothing the device
    // spec would supply.
    std::vector<double> ratesFor(const std::vector<AudioValueRange>& ranges)
    {
        const AudioObjectID device = addDevice("rates", "Rates", kAudioDeviceTransportTypeUSB);
        hardware->overrideProperty(device, address(kAudioDevicePropertyAvailableNominalSampleRates),
                                   bytesOf(ranges));
        return DeviceVolume::availableSampleRates(device);
    }
};

TEST_F(DeviceVolumeTest, VolumeIsClampedOnWriteAndMuteRoundTrips)
{
    const AudioObjectID device = addControlledDevice();
    EXPECT_EQ(DeviceVolume::volume(device), 0.5f);

    // Writes outside 0..1 are stored at the nearer end: 1.7 reads back as 1.0 and -0.3 reads back
    // as 0.0.
    DeviceVolume::setVolume(device, 1.7f);
    EXPECT_EQ(DeviceVolume::volume(device), 1.0f);
    DeviceVolume::setVolume(device, -0.3f);
    EXPECT_EQ(DeviceVolume::volume(device), 0.0f);
    DeviceVolume::setVolume(device, 0.25f);
    // A NaN write is dropped rather than clamped, so the 0.25 written just before is still there.
    DeviceVolume::setVolume(device, std::nanf(""));
    EXPECT_EQ(DeviceVolume::volume(device), 0.25f);

    EXPECT_EQ(DeviceVolume::isMuted(device), false);
    DeviceVolume::setMuted(device, true);
    EXPECT_EQ(DeviceVolume::isMuted(device), true);
    // Only exactly 1 means muted.
    hardware->overrideProperty(device, address(kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput),
                               bytesOf(UInt32(2)));
    // The raw mute value 2 is neither 0 nor 1, and it reads as not muted.
    EXPECT_EQ(DeviceVolume::isMuted(device), false);
}

// Without volume or mute controls, reads give nullopt and writes are skipped before reaching the
// hardware.
TEST_F(DeviceVolumeTest, DeviceWithoutControlsIsLeftAlone)
{
    const AudioObjectID device = addDevice("plain", "Plain", kAudioDeviceTransportTypeHDMI);
    EXPECT_EQ(DeviceVolume::volume(device), std::nullopt);
    EXPECT_EQ(DeviceVolume::isMuted(device), std::nullopt);
    // The count is taken after setup, so writes made while adding the device do not affect the
    // comparison.
    const int writesBefore = hardware->callCount(sim::Call::SetPropertyData);
    DeviceVolume::setVolume(device, 0.5f);
    DeviceVolume::setMuted(device, true);
    EXPECT_EQ(hardware->callCount(sim::Call::SetPropertyData), writesBefore);
}

// Single-value ranges come back as their values in ascending order, and the new nominal rate is
// read back straight from the property, not through DeviceVolume.
TEST_F(DeviceVolumeTest, NominalRateIsWritten)
{
    sim::DeviceSpec spec;
    spec.uid = "dac";
    spec.name = "DAC";
    spec.transport = kAudioDeviceTransportTypeUSB;
    spec.output = {2};
    spec.sampleRate = 48000;
    spec.sampleRates = {{44100, 44100}, {48000, 48000}, {96000, 96000}};
    const AudioObjectID device = hardware->addDevice(spec);

    EXPECT_EQ(DeviceVolume::availableSampleRates(device), (std::vector<double>{44100, 48000, 96000}));
    DeviceVolume::setNominalSampleRate(device, 96000);
    EXPECT_EQ(CoreAudioProperties::readValue<Float64>(device, kAudioDevicePropertyNominalSampleRate),
              96000.0);
}

// The first case traces as follows: {44100,44100} keeps its exact value, {8000,96000} adds the
// standard rates inside it, and {0,192000} adds nothing. 44100 comes from two ranges but appears
// once.
TEST_F(DeviceVolumeTest, RangesGiveExactValuesOrTheStandardRatesInside)
{
    EXPECT_EQ(ratesFor({{44100, 44100}, {8000, 96000}, {0, 192000}}),
              (std::vector<double>{44100, 48000, 88200, 96000}));
    // Both ends are inside; a single odd value is kept as it is.
    EXPECT_EQ(ratesFor({{48000, 176400}, {22050, 22050}}),
              (std::vector<double>{22050, 48000, 88200, 96000, 176400}));
    // Ranges whose lower end is 0 contribute nothing, and an empty list gives an empty result.
    EXPECT_TRUE(ratesFor({{0, 48000}, {0, 0}}).empty());
    EXPECT_TRUE(ratesFor({}).empty());
}

TEST_F(DeviceVolumeTest, UnreadableRangesGiveNoRates)
{
    const AudioObjectID device = addDevice("rates", "Rates", kAudioDeviceTransportTypeUSB);
    // The override carries well-formed bytes together with an error status, so only the failed
    // status can explain the empty result.
    hardware->overrideProperty(device, address(kAudioDevicePropertyAvailableNominalSampleRates),
                               bytesOf(std::vector<AudioValueRange>{{48000, 48000}}),
                               kAudioHardwareUnspecifiedError);
    EXPECT_TRUE(DeviceVolume::availableSampleRates(device).empty());
    hardware->removeProperty(device, address(kAudioDevicePropertyAvailableNominalSampleRates));
    // A device that lacks the property altogether also gives an empty list rather than failing.
    EXPECT_TRUE(DeviceVolume::availableSampleRates(device).empty());
}

} // namespace
