// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/devices/DeviceVolume.h"

#include "audio/devices/CoreAudioProperties.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

using namespace coreaudio;

namespace DeviceVolume {

namespace {

// Candidate rates for a device that reports a continuous range instead of discrete values; from
// such a range only these six can ever be offered.
constexpr std::array<double, 6> standardRates{44100, 48000, 88200, 96000, 176400, 192000};

// Always asks about the main element of the given scope.
bool has(AudioObjectID device, AudioObjectPropertySelector selector, AudioObjectPropertyScope scope)
{
    const AudioObjectPropertyAddress address{selector, scope, kAudioObjectPropertyElementMain};
    return AudioObjectHasProperty(device, &address);
}

// Skipped when the device has no such property; the status is not looked at.
template <typename T>
void write(AudioObjectID device, AudioObjectPropertySelector selector, AudioObjectPropertyScope scope,
           T value)
{
    // Checking presence first means a device without the control gets no set call at all.
    if (!has(device, selector, scope))
        return;
    const AudioObjectPropertyAddress address{selector, scope, kAudioObjectPropertyElementMain};
    // The byte count follows T, so callers must pick T to match the property's type: Float32 for
    // volume, UInt32 for mute, Float64 for sample rate.
    AudioObjectSetPropertyData(device, &address, 0, nullptr, sizeof(value), &value);
}

} // namespace

std::optional<float> volume(AudioObjectID device)
{
    return CoreAudioProperties::readValue<Float32>(
        device, kAudioHardwareServiceDeviceProperty_VirtualMainVolume, kAudioObjectPropertyScopeOutput);
}

bool hasVolume(AudioObjectID device)
{
    return has(device, kAudioHardwareServiceDeviceProperty_VirtualMainVolume,
               kAudioObjectPropertyScopeOutput);
}

bool hasMute(AudioObjectID device)
{
    return has(device, kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput);
}

void setVolume(AudioObjectID device, float value)
{
    // A NaN would survive clamping and reach the device as a volume.
    if (std::isnan(value))
        return;
    // Clamping comes after the NaN check, so 1.3 is written as 1.0 and -0.2 as 0.0.
    write<Float32>(device, kAudioHardwareServiceDeviceProperty_VirtualMainVolume,
                   kAudioObjectPropertyScopeOutput, std::clamp(value, 0.0f, 1.0f));
}

// Only a stored 1 reads as muted; any other value, 2 included, reads as not muted.
std::optional<bool> isMuted(AudioObjectID device)
{
    const auto value = CoreAudioProperties::readValue<UInt32>(device, kAudioDevicePropertyMute,
                                                              kAudioObjectPropertyScopeOutput);
    if (!value)
        return std::nullopt;
    return *value == 1;
}

void setMuted(AudioObjectID device, bool muted)
{
    // Writes 1 for muted and 0 for unmuted, the values isMuted reads back.
    write<UInt32>(device, kAudioDevicePropertyMute, kAudioObjectPropertyScopeOutput, muted ? 1 : 0);
}

void setNominalSampleRate(AudioObjectID device, double rate)
{
    write<Float64>(device, kAudioDevicePropertyNominalSampleRate, kAudioObjectPropertyScopeGlobal, rate);
}

// Sizes the range array from the size query, reads it, then folds each usable range into a
// std::set, which removes duplicates and keeps the rates sorted.
std::vector<double> availableSampleRates(AudioObjectID device)
{
    const AudioObjectPropertyAddress address{kAudioDevicePropertyAvailableNominalSampleRates,
                                             kAudioObjectPropertyScopeGlobal,
                                             kAudioObjectPropertyElementMain};
    if (!AudioObjectHasProperty(device, &address))
        return {};
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(device, &address, 0, nullptr, &size) != noErr || size == 0)
        return {};
    // Slots the read leaves unfilled stay 0…0 and add nothing.
    std::vector<AudioValueRange> ranges(size / sizeof(AudioValueRange));
    UInt32 bytes = UInt32(ranges.size() * sizeof(AudioValueRange));
    if (AudioObjectGetPropertyData(device, &address, 0, nullptr, &bytes, ranges.data()) != noErr)
        return {};

    std::set<double> rates;
    for (const AudioValueRange& range : ranges) {
        // Skips ranges whose minimum is 0, negative or NaN; the negated comparison also rejects
        // NaN.
        if (!(range.mMinimum > 0))
            continue;
        // A single-value range is taken as it is, even for a rate outside standardRates, so 32000
        // stays 32000.
        if (range.mMinimum == range.mMaximum) {
            rates.insert(range.mMinimum);
            continue;
        }
        // Example: a range of 44100 to 96000 yields 44100, 48000, 88200 and 96000, while 176400
        // and 192000 lie outside it.
        for (double rate : standardRates) {
            if (rate >= range.mMinimum && rate <= range.mMaximum)
                rates.insert(rate);
        }
    }
    // Copying out of the set gives the ascending, duplicate-free result.
    return {rates.begin(), rates.end()};
}

} // namespace DeviceVolume
