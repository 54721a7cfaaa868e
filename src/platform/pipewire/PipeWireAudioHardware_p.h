// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The inside of PipeWireAudioHardware, shared by its implementation files. It is built of rooms,
// each a class that owns its part of the state and says at its top on which thread it runs and
// which locks it takes; each room knows only the rooms below it and tells the ones above through
// hooks (virtual functions it declares). From the bottom:
// - LoopConnection: the connection to the daemon, its loop and its two locks;
// - LoopGraphCache: what the registry shows, written on the loop thread;
// - LoopTapRouter: process taps, their sinks and the streams moved onto them;
// What is left here ties the rooms together.

#include "GraphRecords.h"
#include "LoopTapRouter.h"

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pipewire {

struct PipeWireAudioHardware::Impl final : LoopTapRouter {
    // Reconnection, on the loop thread: a timer that tries again with growing delays, and the
    // two syncs that tell a new connection has shown the whole graph.
    spa_source* reconnectTimer = nullptr;
    std::chrono::milliseconds reconnectDelay{0};
    // Signalled for relinkAggregates().
    spa_source* relinkEvent = nullptr;
    // Signalled for releaseAnsweredFilters().
    spa_source* releaseEvent = nullptr;
    int handshakeStage = 0;

    std::uintptr_t nextProcToken = 1;
    // Aggregates destroyed in this turn: their IO procs are stopped at once, but their filters
    // stay until the sinks they read are gone. Removing a filter that still reads a sink's
    // monitor, or any link of it, stalls every stream of its device for a cycle or two; removing
    // the sink first never does (see teardownLocked).
    std::vector<std::shared_ptr<AggregateRecord>> retiredAggregates;
    // Filters taken down in a turn, waiting for the daemon to answer the sync sent after their
    // sinks were removed; under the loop lock.
    std::vector<std::pair<int, std::vector<std::shared_ptr<AggregateRecord>>>> filtersAfterSync;
    std::vector<std::shared_ptr<AggregateRecord>> filtersAnswered;
    bool settlePosted = false;
    std::map<AudioObjectID, std::shared_ptr<AggregateRecord>> aggregates;
    std::map<std::uintptr_t, std::unique_ptr<IOProc>> procs;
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
    std::map<std::pair<AudioObjectID, coreaudio::AudioObjectPropertySelector>, QByteArray> observed;

    ~Impl() override;
    bool start(QString* error);
    void disconnect();

    // The connection's life (PipeWireAudioHardwareConnection.cpp), all under the loop lock.
    // Destroys every proxy, filter and private sink of the current connection, and the connection.
    void closeConnection();
    // Loop thread: the daemon hung up. The cache empties at once and a reconnection is scheduled.
    void connectionDropped() override;
    void scheduleReconnect();
    void reconnect();
    // Loop thread: a sync of the reconnection handshake came back.
    void handshakeAnswered() override;

    // Cache lookups; the caller holds `mutex`.
    bool objectExists(AudioObjectID id) const;
    // A property as read: what the graph shows, or a value written since that the graph does not
    // show yet (see pendingWrites).
    std::optional<PropertyValue> propertyValue(AudioObjectID id, const AudioObjectPropertyAddress& address);
    std::optional<PropertyValue> graphValue(AudioObjectID id, const AudioObjectPropertyAddress& address);
    bool aggregateAlive(const AggregateRecord& aggregate) const;
    // Whether some aggregate that reads the tap got a buffer from its sink's monitor lately. A
    // silent application still fills that monitor with zeros; nothing arrives only when the
    // monitor is not linked to us (a refused link, a node we may not see).
    bool tapInputFlows(AudioObjectID tap) const;
    std::optional<QString> bundleIDOf(const ProcessRecord& process) const override;

    // Main thread: delivers the listeners whose properties changed since the last delivery.
    void deliverNotifications() override;
    std::map<std::pair<AudioObjectID, coreaudio::AudioObjectPropertySelector>, QByteArray> observe();

    // Under the loop lock, on either thread: links two ports for an aggregate and keeps the link
    // with it; none when the daemon could not be asked.
    pw_proxy* linkPorts(const PortRecord& from, const PortRecord& to, AggregateRecord& aggregate,
                        bool toDevice);
    // The aggregate's filter port of this name; the caller holds `mutex`.
    const PortRecord* filterPort(const AggregateRecord& aggregate, const std::string& name) const;
    // Under the loop lock, on either thread: links the monitors of the aggregate's taps whose sinks
    // are ready to its inputs where they are not, and drops the links that were lost; `cut` (when
    // given) counts the links that were lost while their ports are still there. False when a
    // link could not be asked for.
    bool linkInputs(AggregateRecord& aggregate, int* cut = nullptr);
    // Loop thread: an aggregate's inputs were cut again: after more than a few times in a
    // second, its taps are given up so the applications play natively.
    void inputsCut(AggregateRecord& aggregate, int cut);
    // Under the loop lock: removes a link of ours, and stops hearing from it.
    static void destroyLink(LinkRecord& link);
    // Under the loop lock, on either thread: links the filter's outputs to the sub-devices that
    // are present, or to the default output while none is, and drops the links that lead anywhere
    // else or lost a port. False when a link could not be asked for.
    bool linkOutputs(AggregateRecord& aggregate);
    // Loop thread: a device's ports or the default output changed; every aggregate follows once
    // the events already received are handled, so a device whose ports go one by one is seen
    // gone as a whole rather than linked again to the ports it has left.
    void relinkSoon() override;
    void relinkAggregates();
    // Whether a node is one of our tap sinks or aggregate filters; the caller holds `mutex`.
    bool isOurs(std::uint32_t nodeID) const override;

    // Main thread, under the loop lock: takes taps and aggregates down in the order that stops
    // nothing else in the graph: every tapped stream given back (one metadata write each), then
    // the sinks removed, then the filters, each step answered by the daemon before the next. A
    // filter whose sink a newer tap took over is cut off from it before it goes; that much still
    // costs the streams of its old device a cycle or so.
    // On the way out (`waiting`) the main thread waits for each answer; within a turn nothing
    // waits, and the filters go when the daemon answers a sync sent after the rest.
    enum class Teardown { inTurn, waiting };
    void teardownLocked(std::vector<std::unique_ptr<TapRecord>> taps,
                        std::vector<std::shared_ptr<AggregateRecord>> aggregates, Teardown how);
    // Loop thread: the daemon answered the sync `seq`; filters waiting for it go, from the loop's
    // next turn rather than from within the core's event.
    void syncAnswered(int seq) override;
    void releaseAnsweredFilters();
    // Main thread, under the loop lock (let go while it waits): on the way out, gives every
    // tapped stream back and waits, at most kHandBackTimeout, until they have left our sinks,
    // with the filters playing their input as it is meanwhile.
    void handBackLocked();
    // Under the loop lock: true when there was a link to remove.
    bool unlinkInputsLocked(AggregateRecord& aggregate);
    // Main thread: releases the taps and aggregates destroyed in the turn that just ended.
    void settleRetiredTaps();
    // Main thread: the grace of the connection `generation` is over; dormant taps no new tap took
    // over give their streams back.
    void settleDormantTaps(std::uint64_t generation);
    void postSettle(); // under `mutex`
    void releaseAggregateLocked(AggregateRecord& aggregate);
    // Under `mutex`: an aggregate destroyed in this turn whose taps' sinks were handed over to the
    // taps `wanted` names takes `wanted`'s place, keeping its filter; false when there is none.
    bool takeOverRetiredFilter(const AggregateRecord& wanted);
    void stopAllProcs(AggregateRecord& aggregate);
};

// The filter's process callback (data thread).
void processAggregate(void* data, spa_io_position* position) noexcept;

} // namespace pipewire
