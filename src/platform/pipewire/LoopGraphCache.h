// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The graph cache: the nodes, ports, links, clients, devices and metadata the registry shows,
// and the process objects made of the streams. The second room of PipeWireAudioHardware::Impl,
// on top of the connection.
//
// Runs on: the loop thread, which alone writes the cache (registry, info, param and metadata
// events); the lookups run on either thread.
// Locks: the loop thread holds the loop lock in every event, and takes `mutex` (the cache lock,
// LoopConnection.h) around every change; a lookup's caller holds `mutex`. Proxies are destroyed
// outside `mutex`. Every change ends in graphChanged(), which wakes the main thread's bounded
// waits and schedules one notification per burst.
// What the cache sees that concerns our own objects (a stream that may be tapped, a sink or
// monitor of ours, a device's ports) reaches the rooms above through the hooks at the end.

#include "LoopConnection.h"

#include <atomic>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pipewire {

struct LoopGraphCache : LoopConnection {
    AudioObjectID nextID = 2;
    std::map<std::uint32_t, std::unique_ptr<NodeRecord>> nodes; // by global id
    std::map<std::uint32_t, PortRecord> ports;
    // Every link of the graph: its global id → its output and input nodes.
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> nodeLinks;
    std::map<std::uint32_t, std::unique_ptr<BoundRecord>> clients;
    std::map<std::uint32_t, std::unique_ptr<BoundRecord>> devices;
    std::map<std::int32_t, ProcessRecord> processes; // by pid
    std::unique_ptr<MetadataRecord> defaultMetadata;
    std::unique_ptr<MetadataRecord> settingsMetadata;
    // What a dropped connection's cache held: emptied at once, destroyed at the next attempt.
    std::vector<std::unique_ptr<NodeRecord>> orphanNodes;
    std::vector<std::unique_ptr<BoundRecord>> orphanBound;
    std::vector<std::unique_ptr<MetadataRecord>> orphanMetadata;
    std::atomic<bool> notificationPending{false};

    // Loop thread: graph events.
    void onGlobal(std::uint32_t id, const char* type, const spa_dict* props) override;
    void onGlobalRemove(std::uint32_t id) override;
    void graphChanged(); // under `mutex`: wakes waiters and schedules one notification per burst

    // Cache lookups; the caller holds `mutex`.
    AudioObjectID newID() { return nextID++; }
    NodeRecord* nodeByObject(AudioObjectID id) const;
    NodeRecord* nodeByName(const std::string& name, NodeKind kind) const;
    const Properties* clientOf(const NodeRecord& node) const;
    // A stream is listed once its own and its client's full properties are known: the registry's
    // first word carries only some of them, and a process must not change its identity later.
    bool streamDescribed(const NodeRecord& stream) const;
    const Properties* deviceOf(const NodeRecord& node) const;
    // A port's channel position (FL, FR, MONO…), or its name when it has none.
    static std::string positionOf(const PortRecord& port);
    // The positions of a sink's playback ports.
    std::vector<std::string> playbackPositions(const NodeRecord& sink) const;
    std::optional<std::string> defaultSinkName() const;
    double graphRate() const;
    std::vector<double> allowedRates() const;
    ProcessRecord* processByObject(AudioObjectID id) const;
    bool processRunsOutput(std::int32_t pid) const;
    // Whether a port is a playback port of an output device (ours included); the caller holds `mutex`.
    bool isDevicePlayback(const PortRecord& port) const;
    // Loop thread, under `mutex`: forgets a process left with neither a stream nor a client.
    void forgetProcessIfGone(std::int32_t pid);

    // What the cache tells the rooms above. Loop thread, under `mutex` unless said otherwise.
    // A stream whose client became known, or that showed: the process table and the taps follow.
    virtual void trackStream(NodeRecord& stream) = 0;
    // A stream that left.
    virtual void forgetStream(const NodeRecord& stream) = 0;
    // A sink showed: one of ours belongs to its tap.
    virtual void noteSinkOfTap(const NodeRecord& sink) = 0;
    // A monitor port of this sink showed.
    virtual void sinkShown(std::uint32_t sinkGlobalID) = 0;
    // Whether a node is one of our tap sinks or aggregate filters.
    virtual bool isOurs(std::uint32_t nodeID) const = 0;
    // Without `mutex`: a device's ports or the default output changed.
    virtual void relinkSoon() = 0;
    // Without `mutex`: a new default metadata appeared (the session manager started again).
    virtual void restoreTargets() = 0;
    // Main thread, without any lock: a burst of changes is over; listeners hear what changed.
    virtual void deliverNotifications() = 0;
};

} // namespace pipewire
