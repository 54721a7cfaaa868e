// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Typed reads of the hardware layer's properties on one object. Every read is quiet: a missing
// property, a failed status, a wrong size or a null text gives none, 0 or an empty list, so callers
// can read devices that vanish between two calls without checking statuses themselves.

#include "platform/coreaudio/CoreAudio.h"
#include "platform/system/Clock.h"

#include <QString>
#include <QStringList>

#include <concepts>
#include <cstdint>
#include <optional>
#include <vector>

namespace CoreAudioProperties {

using coreaudio::AudioObjectID;
using coreaudio::AudioObjectPropertyElement;
using coreaudio::AudioObjectPropertyScope;
using coreaudio::AudioObjectPropertySelector;

// The fixed-size scalars properties carry.
template <typename T>
concept PropertyScalar = std::same_as<T, coreaudio::UInt32> || std::same_as<T, coreaudio::SInt32> ||
    std::same_as<T, coreaudio::Float32> || std::same_as<T, coreaudio::Float64>;

// None unless the object has the property and answers exactly sizeof(T) bytes with status 0.
template <PropertyScalar T>
std::optional<T> readValue(AudioObjectID object, AudioObjectPropertySelector selector,
                           AudioObjectPropertyScope scope = coreaudio::kAudioObjectPropertyScopeGlobal,
                           AudioObjectPropertyElement element = coreaudio::kAudioObjectPropertyElementMain);

// The text behind a text handle (released here once copied); an empty text is returned as such.
std::optional<QString>
readString(AudioObjectID object, AudioObjectPropertySelector selector,
           AudioObjectPropertyScope scope = coreaudio::kAudioObjectPropertyScopeGlobal,
           AudioObjectPropertyElement element = coreaudio::kAudioObjectPropertyElementMain);

// A list of object ids in the order the system gives them, without 0 ids.
std::vector<AudioObjectID>
readObjectList(AudioObjectID object, AudioObjectPropertySelector selector,
               AudioObjectPropertyScope scope = coreaudio::kAudioObjectPropertyScopeGlobal,
               AudioObjectPropertyElement element = coreaudio::kAudioObjectPropertyElementMain);

// The device's nominal sample rate; 48000 Hz for no device (0) or a rate that cannot be read or
// is not positive, so the equaliser and analyser always have a rate to design for.
float nominalSampleRate(AudioObjectID device);

// Sum of the channels of every buffer in the object's stream configuration for the scope.
std::int64_t channelCount(AudioObjectID object, AudioObjectPropertyScope scope);

// Polls the device's liveness every 20 ms until it reads alive (true) or the timeout passes
// (false). Blocks the caller through the clock's sleep.
bool waitUntilReady(AudioObjectID device, double timeoutSeconds, Clock& clock = *Clock::system());

// A tap's format when the object is a tap, else its virtual stream format.
std::optional<coreaudio::AudioStreamBasicDescription> readStreamFormat(AudioObjectID object);

// One text per input stream of the device, "48000Hz/2ch" or "?" when unreadable.
QStringList inputStreamFormats(AudioObjectID device);

} // namespace CoreAudioProperties
