// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Surviving the sound server: a daemon that hangs up empties the cache at once and is connected to
// again from the loop thread, with growing delays; a new connection makes every tap's sink and
// every aggregate's filter again before anything else and counts as whole once two syncs have come
// back. The seventh room of
// PipeWireAudioHardware::Impl, on top of everything else, since a connection that goes takes the
// state of every room with it.
//
// Runs on: the loop thread (connectionDropped from the core's error event, reconnect from the
// timer, handshakeAnswered from the core's done event); closeConnection also on the main thread,
// on the way out, holding the loop lock.
// Locks: the loop lock throughout, then `mutex` (the cache lock) around every change of the
// cache and of our records; proxies and filters are destroyed outside `mutex`.

#include "MainTapTeardown.h"

#include <chrono>

namespace pipewire {

struct LoopReconnection : MainTapTeardown {
    // A timer that tries again with growing delays, and how far the handshake of a new connection
    // has come (the first of its two syncs, or the second).
    spa_source* reconnectTimer = nullptr;
    std::chrono::milliseconds reconnectDelay{0};
    int handshakeStage = 0;

    // Under the loop lock: destroys every proxy, filter and private sink of the current
    // connection, and the connection.
    void closeConnection();
    // Loop thread: the daemon hung up. The cache empties at once and a reconnection is scheduled.
    void connectionDropped() override;
    void scheduleReconnect();
    void reconnect();
    // Loop thread, on a new connection: every aggregate still known gets its filter, and its
    // started IO proc plays on it again.
    void remakeFilters();
    // Loop thread: a sync of the reconnection handshake came back.
    void handshakeAnswered() override;
};

} // namespace pipewire
