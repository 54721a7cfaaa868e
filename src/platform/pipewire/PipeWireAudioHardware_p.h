// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The inside of PipeWireAudioHardware, shared by its implementation files. It is built of rooms,
// each a class that owns its part of the state and says at its top on which thread it runs and
// which locks it takes; each room knows only the rooms below it and tells the ones above through
// hooks (virtual functions it declares). From the bottom:
// - LoopConnection: the connection to the daemon, its loop and its two locks;
// - LoopGraphCache: what the registry shows, written on the loop thread;
// - LoopTapRouter: process taps, their sinks and the streams moved onto them;
// - LoopAggregateLinks: aggregate devices, their filters, IO procs and links;
// - MainDeviceProperties: property answers and their listeners, on the main thread.
// What is left here ties the rooms together.

#include "GraphRecords.h"
#include "MainDeviceProperties.h"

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

struct PipeWireAudioHardware::Impl final : MainDeviceProperties {
    // Reconnection, on the loop thread: a timer that tries again with growing delays, and the
    // two syncs that tell a new connection has shown the whole graph.
    spa_source* reconnectTimer = nullptr;
    std::chrono::milliseconds reconnectDelay{0};
    int handshakeStage = 0;

    bool settlePosted = false;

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

    std::optional<QString> bundleIDOf(const ProcessRecord& process) const override;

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
    // Main thread, under the loop lock (let go while it waits): on the way out, gives every
    // tapped stream back and waits, at most kHandBackTimeout, until they have left our sinks,
    // with the filters playing their input as it is meanwhile.
    void handBackLocked();
    // Main thread: releases the taps and aggregates destroyed in the turn that just ended.
    void settleRetiredTaps();
    // Main thread: the grace of the connection `generation` is over; dormant taps no new tap took
    // over give their streams back.
    void settleDormantTaps(std::uint64_t generation);
    void postSettle(); // under `mutex`
};

// The filter's process callback (data thread).
void processAggregate(void* data, spa_io_position* position) noexcept;

} // namespace pipewire
