// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The inside of PipeWireAudioHardware, shared by its implementation files. It is built of rooms,
// each a class that owns its part of the state and says at its top on which thread it runs (its
// name begins with it: Loop, the PipeWire loop thread or a caller holding the loop lock; Main,
// the main thread) and which locks it takes. Each room knows only the rooms below it and tells
// the ones above through hooks, the virtual functions it declares. From the bottom:
// - LoopConnection: the connection to the daemon, its loop and its two locks;
// - LoopGraphCache: what the registry shows, written on the loop thread;
// - LoopTapRouter: process taps, their sinks and the streams moved onto them;
// - LoopAggregateLinks: aggregate devices, their filters, IO procs and links;
// - MainDeviceProperties: property answers and their listeners;
// - MainTapTeardown: taps and aggregates taken down in an order that stops nothing else;
// - LoopReconnection: a daemon that hangs up, connected to again.
// The lock order holds for every room: the loop lock, then the cache lock (LoopConnection.h).
// What is left here starts and ends the whole, and tells which application a process belongs to.

#include "LoopReconnection.h"

#include <QString>

#include <optional>

namespace pipewire {

struct PipeWireAudioHardware::Impl final : LoopReconnection {
    ~Impl() override;
    // Main thread: connects, and waits (bounded) for the first whole view of the graph.
    bool start(QString* error);
    // Main thread: ends the connection and the loop.
    void disconnect();
};

} // namespace pipewire
