// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The answers every backend gives for a device (an aggregate device is one too), a device's
// stream and a process tap, selector by selector, from the plain facts the backend holds of the
// object. The shape of an answer (which scopes answer, which values are writable, a list's item
// size, a buffer list's byte sizes) is written here once, so the backends cannot drift apart on
// it; each backend only says what it knows. The facts point into the caller's storage and are
// read during the call only.

#include "platform/coreaudio/PropertyValue.h"

#include <QString>
#include <QUuid>

#include <optional>
#include <span>

namespace coreaudio {

class PropertyTable {
public:
    struct Device {
        QString uid{};
        std::optional<QString> name{}; // none: the device has no name to give
        UInt32 transportType = 0;
        Float64 nominalSampleRate = 0;
        // An aggregate's rate is its devices': it cannot be written, and it is offered as one range
        // rather than as a list of them.
        bool fixedSampleRate = false;
        std::span<const AudioValueRange> availableSampleRates{}; // unless the rate is fixed
        bool alive = true;
        // The channels of each buffer of a direction; a buffer's byte size assumes `bufferFrames`.
        std::span<const UInt32> outputBuffers{};
        std::span<const UInt32> inputBuffers{};
        UInt32 bufferFrames = 0;
        std::span<const AudioObjectID> outputStreams{};
        std::span<const AudioObjectID> inputStreams{};
        // The output controls it has; both writable.
        std::optional<Float32> volume{};
        std::optional<bool> mute{};
        UInt32 formatChannels = 0; // its virtual format: packed float at the nominal rate
    };

    // One stream of a device: its format only.
    struct Stream {
        Float64 sampleRate = 0;
        UInt32 channels = 0;
        bool carriesTaps = false; // an aggregate's input, fed by taps: it gives the tap format too
    };

    struct Tap {
        Float64 sampleRate = 0;
        QUuid uuid{};
        bool inputFlowing = false;
    };

    static std::optional<PropertyValue> device(const Device& device,
                                               const AudioObjectPropertyAddress& address);
    static std::optional<PropertyValue> stream(const Stream& stream, AudioObjectPropertySelector selector);
    static std::optional<PropertyValue> tap(const Tap& tap, AudioObjectPropertySelector selector);

    // A buffer list of one buffer per entry of `layout`, each of that many channels.
    static PropertyValue bufferList(std::span<const UInt32> layout, UInt32 frames);
};

} // namespace coreaudio
