// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/devices/CoreAudioProperties.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

using namespace coreaudio;

namespace CoreAudioProperties {

namespace {

AudioObjectPropertyAddress makeAddress(AudioObjectPropertySelector selector, AudioObjectPropertyScope scope,
                                       AudioObjectPropertyElement element)
{
    return AudioObjectPropertyAddress{selector, scope, element};
}

// 20 000 µs is 20 ms between liveness reads; a 1 s timeout allows roughly 50 polls.
constexpr std::chrono::microseconds livenessPollInterval{20'000};

} // namespace

// Checking that the property exists first makes a missing property a quiet none rather than a
// failed status. The size check rejects a partial answer: a Float64 read that came back with only
// 4 bytes would otherwise return a value half left at zero.
template <PropertyScalar T>
std::optional<T> readValue(AudioObjectID object, AudioObjectPropertySelector selector,
                           AudioObjectPropertyScope scope, AudioObjectPropertyElement element)
{
    const auto address = makeAddress(selector, scope, element);
    if (!AudioObjectHasProperty(object, &address))
        return std::nullopt;
    T value{};
    UInt32 size = sizeof(T);
    if (AudioObjectGetPropertyData(object, &address, 0, nullptr, &size, &value) != noErr || size != sizeof(T))
        return std::nullopt;
    return value;
}

// The template body lives only in this file, so callers elsewhere can use only these
// instantiations, which cover all four types PropertyScalar admits.
template std::optional<UInt32> readValue<UInt32>(AudioObjectID, AudioObjectPropertySelector,
                                                 AudioObjectPropertyScope, AudioObjectPropertyElement);
template std::optional<SInt32> readValue<SInt32>(AudioObjectID, AudioObjectPropertySelector,
                                                 AudioObjectPropertyScope, AudioObjectPropertyElement);
template std::optional<Float32> readValue<Float32>(AudioObjectID, AudioObjectPropertySelector,
                                                   AudioObjectPropertyScope, AudioObjectPropertyElement);
template std::optional<Float64> readValue<Float64>(AudioObjectID, AudioObjectPropertySelector,
                                                   AudioObjectPropertyScope, AudioObjectPropertyElement);

// Reads a text handle, copies its text into a QString and releases the handle, so callers hold
// only the copy. A null handle returned with status 0 also gives none.
std::optional<QString> readString(AudioObjectID object, AudioObjectPropertySelector selector,
                                  AudioObjectPropertyScope scope, AudioObjectPropertyElement element)
{
    const auto address = makeAddress(selector, scope, element);
    if (!AudioObjectHasProperty(object, &address))
        return std::nullopt;
    AudioStringRef ref = nullptr;
    UInt32 size = sizeof(ref);
    // A handle cut short is not a handle: using or releasing its bytes would touch a wild pointer.
    if (AudioObjectGetPropertyData(object, &address, 0, nullptr, &size, &ref) != noErr ||
        size != sizeof(ref) || !ref)
        return std::nullopt;
    // The copy must come before the release, because the handle's text must not be read once it is
    // released.
    QString text = AudioStringGetText(ref);
    AudioStringRelease(ref);
    return text;
}

// Asks for the byte size first, then reads into that many whole id slots, so a size that is not a
// multiple of the id size is rounded down.
std::vector<AudioObjectID> readObjectList(AudioObjectID object, AudioObjectPropertySelector selector,
                                          AudioObjectPropertyScope scope, AudioObjectPropertyElement element)
{
    const auto address = makeAddress(selector, scope, element);
    if (!AudioObjectHasProperty(object, &address))
        return {};
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(object, &address, 0, nullptr, &size) != noErr || size == 0)
        return {};
    // Example with 4-byte ids: 18 bytes gives 4 slots, and fewer bytes than one id gives 0 slots
    // and an empty list.
    const std::size_t slots = size / sizeof(AudioObjectID);
    if (slots == 0)
        return {};
    std::vector<AudioObjectID> ids(slots);
    // Passes only the whole-slot byte count, so the read cannot write past the end of the vector.
    UInt32 bytes = UInt32(slots * sizeof(AudioObjectID));
    if (AudioObjectGetPropertyData(object, &address, 0, nullptr, &bytes, ids.data()) != noErr ||
        bytes < sizeof(AudioObjectID))
        return {};
    // The list can shrink between the size query and the read, so the returned byte count trims
    // the vector; for example, 12 bytes back into 4 slots keeps 3 ids.
    ids.resize(std::min<std::size_t>(slots, bytes / sizeof(AudioObjectID)));
    // Drops unknown-object ids, so callers never receive 0 as a device.
    std::erase(ids, kAudioObjectUnknown);
    return ids;
}

// Device 0 is answered without any read. Example: a device reporting 44100.0 gives 44100.0f; one
// reporting 0, a negative value or NaN fails the comparison and gives 48000.
float nominalSampleRate(AudioObjectID device)
{
    constexpr float fallbackSampleRate = 48000.0f;
    if (device == 0)
        return fallbackSampleRate;
    const auto rate = readValue<Float64>(device, kAudioDevicePropertyNominalSampleRate);
    return rate && float(*rate) > 0.0f ? float(*rate) : fallbackSampleRate;
}

// Sizes a buffer list from the size query, reads it, and sums mNumberChannels over only the
// buffers that fit in the bytes returned. Example: two buffers of 2 channels each give 4. No
// property in the scope gives 0, which readCommonFields treats as no device.
std::int64_t channelCount(AudioObjectID object, AudioObjectPropertyScope scope)
{
    const auto address =
        makeAddress(kAudioDevicePropertyStreamConfiguration, scope, kAudioObjectPropertyElementMain);
    if (!AudioObjectHasProperty(object, &address))
        return 0;
    UInt32 size = 0;
    if (AudioObjectGetPropertyDataSize(object, &address, 0, nullptr, &size) != noErr || size == 0)
        return 0;
    // AudioBuffer holds a pointer, so the list needs pointer alignment.
    std::vector<std::max_align_t> storage((size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t));
    // The storage is rounded up to whole max_align_t units, so it holds at least size bytes.
    UInt32 bytes = size;
    if (AudioObjectGetPropertyData(object, &address, 0, nullptr, &bytes, storage.data()) != noErr)
        return 0;
    // Fewer bytes than the count field means not even mNumberBuffers can be read.
    if (bytes < sizeof(UInt32))
        return 0;
    const auto* list = reinterpret_cast<const AudioBufferList*>(storage.data());
    // Never trust the count beyond the bytes that actually came back.
    const std::size_t fitting = bytes < offsetof(AudioBufferList, mBuffers)
                                    ? 0
                                    : (bytes - offsetof(AudioBufferList, mBuffers)) / sizeof(AudioBuffer);
    // Example: mNumberBuffers says 3, but the bytes after the header hold only 2 AudioBuffers, so
    // only 2 are summed.
    const std::size_t buffers = std::min<std::size_t>(list->mNumberBuffers, fitting);
    std::int64_t channels = 0;
    for (std::size_t i = 0; i < buffers; ++i)
        channels += list->mBuffers[i].mNumberChannels;
    return channels;
}

// A zero, negative or NaN timeout returns false at once without a single read; the negated
// comparison is what catches NaN. The deadline and every sleep go through the clock passed in.
bool waitUntilReady(AudioObjectID device, double timeoutSeconds, Clock& clock)
{
    if (!(timeoutSeconds > 0))
        return false;
    const auto deadline = clock.now() + std::chrono::duration_cast<Clock::Duration>(
                                            std::chrono::duration<double>(timeoutSeconds));
    const AudioObjectPropertyAddress address{
        kAudioDevicePropertyDeviceIsAlive, kAudioObjectPropertyScopeGlobal, kAudioObjectPropertyElementMain};
    while (clock.now() < deadline) {
        UInt32 alive = 0;
        UInt32 size = sizeof(alive);
        // Only exactly 1 counts as alive. A failed or short read is not final: the loop sleeps and
        // tries again until the deadline.
        if (AudioObjectGetPropertyData(device, &address, 0, nullptr, &size, &alive) == noErr &&
            size == sizeof(alive) && alive == 1)
            return true;
        clock.sleepFor(livenessPollInterval);
    }
    return false;
}

// Tries the tap format property first, and switches the same address to the virtual-format
// selector only when the object has no tap format.
std::optional<AudioStreamBasicDescription> readStreamFormat(AudioObjectID object)
{
    AudioObjectPropertyAddress address{kAudioTapPropertyFormat, kAudioObjectPropertyScopeGlobal,
                                       kAudioObjectPropertyElementMain};
    if (!AudioObjectHasProperty(object, &address)) {
        address.mSelector = kAudioStreamPropertyVirtualFormat;
        if (!AudioObjectHasProperty(object, &address))
            return std::nullopt;
    }
    AudioStreamBasicDescription format;
    UInt32 size = sizeof(format);
    if (AudioObjectGetPropertyData(object, &address, 0, nullptr, &size, &format) != noErr)
        return std::nullopt;
    return format;
}

// One entry per input stream, in system order. An unreadable stream keeps its place as "?", so
// positions still line up with the stream list.
QStringList inputStreamFormats(AudioObjectID device)
{
    QStringList texts;
    for (AudioObjectID stream :
         readObjectList(device, kAudioDevicePropertyStreams, kAudioObjectPropertyScopeInput)) {
        const auto format = readStreamFormat(stream);
        if (!format) {
            texts << QStringLiteral("?");
            continue;
        }
        // The rate is truncated, not rounded, so a 44100.7 Hz stereo stream is written as
        // 44100Hz/2ch.
        texts << QStringLiteral("%1Hz/%2ch")
                     .arg(QString::number(std::trunc(format->mSampleRate), 'f', 0))
                     .arg(format->mChannelsPerFrame);
    }
    return texts;
}

} // namespace CoreAudioProperties
