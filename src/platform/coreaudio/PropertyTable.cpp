// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/coreaudio/PropertyTable.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace coreaudio {

namespace {

// Only the output and input scopes choose a side; the global scope, or any other scope, does not.
bool isDirectional(AudioObjectPropertyScope scope)
{
    return scope == kAudioObjectPropertyScopeOutput || scope == kAudioObjectPropertyScopeInput;
}

// Copies the span into a vector for PropertyValue::idList, so the answer owns its bytes and
// outlives the caller's storage.
PropertyValue idList(std::span<const AudioObjectID> ids)
{
    return PropertyValue::idList(std::vector<AudioObjectID>(ids.begin(), ids.end()));
}

} // namespace

// Gives nothing for an unknown selector, for a scope the property does not answer in, or when the
// device lacks the fact.
std::optional<PropertyValue> PropertyTable::device(const Device& device,
                                                   const AudioObjectPropertyAddress& address)
{
    const auto scope = address.mScope;
    // True only for the output scope; cases that pick a side check isDirectional first, so false
    // there means input.
    const bool output = scope == kAudioObjectPropertyScopeOutput;
    switch (address.mSelector) {
    case kAudioDevicePropertyDeviceUID:
        return PropertyValue::ofText(device.uid);
    case kAudioObjectPropertyName:
        if (!device.name)
            return std::nullopt;
        return PropertyValue::ofText(*device.name);
    case kAudioDevicePropertyTransportType:
        return PropertyValue::scalar<UInt32>(device.transportType);
    case kAudioDevicePropertyNominalSampleRate:
        // Marked writable exactly when the rate is not fixed.
        return PropertyValue::scalar<Float64>(device.nominalSampleRate, !device.fixedSampleRate);
    case kAudioDevicePropertyAvailableNominalSampleRates: {
        if (device.fixedSampleRate)
            return PropertyValue::scalar(AudioValueRange{device.nominalSampleRate, device.nominalSampleRate});
        PropertyValue v;
        // Copies the ranges as raw 16-byte items, and itemSize lets a short buffer take whole
        // ranges only: a 40-byte buffer gets two, 32 bytes.
        v.bytes = QByteArray(reinterpret_cast<const char*>(device.availableSampleRates.data()),
                             qsizetype(device.availableSampleRates.size_bytes()));
        v.itemSize = sizeof(AudioValueRange);
        return v;
    }
    case kAudioDevicePropertyDeviceIsAlive:
        return PropertyValue::scalar<UInt32>(device.alive ? 1 : 0);
    case kAudioDevicePropertyStreamConfiguration:
        // Stream configuration and stream lists exist only per side, so a global-scope request
        // gets nothing.
        if (!isDirectional(scope))
            return std::nullopt;
        return bufferList(output ? device.outputBuffers : device.inputBuffers, device.bufferFrames);
    case kAudioDevicePropertyStreams:
        if (!isDirectional(scope))
            return std::nullopt;
        return idList(output ? device.outputStreams : device.inputStreams);
    case kAudioHardwareServiceDeviceProperty_VirtualMainVolume:
        // Volume and mute answer only in the output scope, only when the device has that control,
        // and both are writable.
        if (!output || !device.volume)
            return std::nullopt;
        return PropertyValue::scalar<Float32>(*device.volume, true);
    case kAudioDevicePropertyMute:
        if (!output || !device.mute)
            return std::nullopt;
        return PropertyValue::scalar<UInt32>(*device.mute ? 1 : 0, true);
    case kAudioStreamPropertyVirtualFormat:
        // Answers in every scope; at 48000 Hz with 2 channels the format has 8 bytes per frame.
        return PropertyValue::scalar(packedFloatFormat(device.nominalSampleRate, device.formatChannels));
    }
    return std::nullopt;
}

std::optional<PropertyValue> PropertyTable::stream(const Stream& stream, AudioObjectPropertySelector selector)
{
    // The virtual format always answers, and the tap format answers too only on a tap-fed
    // aggregate input.
    if (selector == kAudioStreamPropertyVirtualFormat ||
        (stream.carriesTaps && selector == kAudioTapPropertyFormat))
        return PropertyValue::scalar(packedFloatFormat(stream.sampleRate, stream.channels));
    return std::nullopt;
}

std::optional<PropertyValue> PropertyTable::tap(const Tap& tap, AudioObjectPropertySelector selector)
{
    switch (selector) {
    case kAudioTapPropertyFormat:
        // A tap's format is always two-channel packed float.
        return PropertyValue::scalar(packedFloatFormat(tap.sampleRate, 2));
    case kAudioTapPropertyUID:
        // The UID text is the UUID without braces, in upper case.
        return PropertyValue::ofText(tap.uuid.toString(QUuid::WithoutBraces).toUpper());
    case kAudioTapPropertyInputIsFlowing:
        return PropertyValue::scalar<UInt32>(tap.inputFlowing ? 1 : 0);
    }
    return std::nullopt;
}

// Builds the list in a zeroed byte array; an empty layout still reserves one buffer slot, with
// mNumberBuffers 0.
PropertyValue PropertyTable::bufferList(std::span<const UInt32> layout, UInt32 frames)
{
    PropertyValue v;
    v.bytes = QByteArray(qsizetype(audioBufferListSize(layout.size())), '\0');
    auto* list = reinterpret_cast<AudioBufferList*>(v.bytes.data());
    list->mNumberBuffers = UInt32(layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        AudioBuffer buffer;
        buffer.mNumberChannels = layout[i];
        // Channels times frames times 4 bytes: 2 channels at 512 frames give 4096.
        buffer.mDataByteSize = layout[i] * frames * sizeof(float);
        // Each buffer is copied to its byte offset past the header, because entries after the
        // first lie beyond the declared one-element array; mData stays null.
        std::memcpy(v.bytes.data() + offsetof(AudioBufferList, mBuffers) + i * sizeof(AudioBuffer), &buffer,
                    sizeof(buffer));
    }
    return v;
}

} // namespace coreaudio
