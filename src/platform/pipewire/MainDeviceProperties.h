// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Property answers: what the facade reads of the system, devices, processes, taps and aggregates,
// taken from the graph cache and the rooms below, a value written since that the graph does not
// show yet, and the listeners told once per burst of changes. The fifth room of
// PipeWireAudioHardware::Impl, on top of the aggregates.
//
// Runs on: the main thread only (every property call, and the coalesced delivery to listeners
// that graphChanged() posts to the main queue).
// Locks: `mutex` (the cache lock) around every read, never the loop lock, so no read waits for the
// loop; `listenerMutex` alone around the listener list, never while `mutex` is held, and neither
// while a listener block runs.

#include "LoopAggregateLinks.h"

#include <QByteArray>

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace pipewire {

// Whether a node is one of our own private sinks: plumbing, never listed as a device.
bool isPrivate(const NodeRecord& node);
// The user-facing volume of the desktop's own sliders: the cube root of the linear gain.
float sliderVolume(const std::vector<float>& channelVolumes);

struct MainDeviceProperties : LoopAggregateLinks {
    // Values written that the graph does not show yet, by object and selector: a write returns at
    // once, and reads answer the value written until `shown` holds or `until` has passed.
    struct PendingWrite {
        QByteArray bytes;
        std::function<bool()> shown; // called under `mutex`
        std::chrono::steady_clock::time_point until;
    };
    std::map<std::pair<AudioObjectID, coreaudio::AudioObjectPropertySelector>, PendingWrite> pendingWrites;

    std::mutex listenerMutex;
    std::vector<ListenerEntry> listeners;
    // What the listeners last heard, by object and selector.
    std::map<std::pair<AudioObjectID, coreaudio::AudioObjectPropertySelector>, QByteArray> observed;

    // The caller holds `mutex`.
    bool objectExists(AudioObjectID id) const;
    // A property as read: what the graph shows, or a value written since that the graph does not
    // show yet (see pendingWrites).
    std::optional<PropertyValue> propertyValue(AudioObjectID id, const AudioObjectPropertyAddress& address);
    std::optional<PropertyValue> graphValue(AudioObjectID id, const AudioObjectPropertyAddress& address);

    // Main thread: delivers the listeners whose properties changed since the last delivery.
    void deliverNotifications() override;
    // The caller holds `mutex`: every value a listener may be waiting on.
    std::map<std::pair<AudioObjectID, coreaudio::AudioObjectPropertySelector>, QByteArray> observe();
};

} // namespace pipewire
