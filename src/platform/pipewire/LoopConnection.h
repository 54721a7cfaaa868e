// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The connection to the daemon: the thread loop, its context, the core and the registry, and the
// bounded round trips the main thread makes through them. The first room of
// PipeWireAudioHardware::Impl; every room above uses its handles and its locks.
//
// Runs on: the loop thread (the core and registry events), and the main thread, which holds the
// loop lock around every PipeWire call it makes (roundTrip, setMetadata).
//
// Locks, always taken in this order:
// 1. the thread loop's lock, held by the loop thread while it runs any PipeWire callback, and by
//    the main thread around every PipeWire call it makes;
// 2. `mutex`, the cache lock, which guards `connectionLost` here and the graph cache and our own
//    objects in the rooms above. The main thread's property reads take only `mutex`, so they
//    never wait for the loop. The loop thread signals `cacheChanged` after every update, so a
//    main-thread call can wait for the graph to show the effect of what it asked for.
// What the daemon says reaches the rooms above through the hooks at the end.

#include "GraphRecords.h"

#include <pipewire/pipewire.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace pipewire {

struct LoopConnection : std::enable_shared_from_this<PipeWireAudioHardware::Impl> {
    virtual ~LoopConnection() = default;

    PipeWireOptions options;

    // The connection; created and destroyed on the main thread, used under the loop lock.
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook coreListener{};
    spa_hook registryListener{};
    int lastDoneSeq = -1;        // under the loop lock
    bool connectionLost = false; // under the loop lock and `mutex`
    // Bumped whenever a connection is torn down: a main-thread call that let go of the loop lock
    // while holding a proxy of an older connection must not touch that proxy again.
    std::uint64_t generation = 0; // under the loop lock
    // The sync of the reconnection handshake the loop thread waits for; -1 while none is.
    int handshakeSeq = -1;

    mutable std::mutex mutex;
    std::condition_variable cacheChanged;

    // Under the loop lock: opens a connection and subscribes to the registry; false when no
    // daemon takes it.
    bool openConnection();
    // Under the loop lock: a connection is up and has shown the whole graph.
    bool connected() const
    {
        std::lock_guard lock(mutex);
        return core && !connectionLost;
    }
    // Main thread: a bounded round trip; false when the daemon did not answer in time.
    bool roundTrip();
    // Main thread: waits until `ready` (called under `mutex`) holds; false at the deadline.
    template <typename Predicate> bool waitFor(Predicate ready, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        return cacheChanged.wait_for(lock, timeout, [&] { return connectionLost || ready(); }) &&
               !connectionLost;
    }
    // Under the loop lock: writes a metadata entry (a null value removes it).
    void setMetadata(MetadataRecord* metadata, std::uint32_t subject, const char* key, const char* type,
                     const char* value);
    // Logs why, and tells the program on the main thread that the sound server is gone for now.
    void reportLoss(const QString& why);
    // Tells the program on the main thread that the sound server is whole again.
    void reportBack();

    // Loop thread: what the daemon said, for the rooms above.
    virtual void onGlobal(std::uint32_t id, const char* type, const spa_dict* props) = 0;
    virtual void onGlobalRemove(std::uint32_t id) = 0;
    // The daemon hung up.
    virtual void connectionDropped() = 0;
    // The sync `handshakeSeq` came back.
    virtual void handshakeAnswered() = 0;
    // Any sync of ours came back.
    virtual void syncAnswered(int seq) = 0;
};

} // namespace pipewire
