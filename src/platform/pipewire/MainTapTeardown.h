// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Taking taps and aggregates down in the order that stops nothing else in the graph: at the end
// of the main-thread turn that destroyed them, when the sound server's grace for dormant taps is
// over, and on the way out. The sixth room of PipeWireAudioHardware::Impl, on top of the property
// answers.
//
// Runs on: the main thread (settleRetiredTaps and settleDormantTaps from the main queue; the rest
// from the facade's calls).
// Locks: the loop lock around all of it (handBackLocked lets go of it while it waits, at most
// kHandBackTimeout), then `mutex` (the cache lock) for the records; the rooms below take `mutex`
// themselves around what they touch.

#include "MainDeviceProperties.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace pipewire {

struct MainTapTeardown : MainDeviceProperties {
    bool settlePosted = false; // under `mutex`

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
    // tapped stream back, one application after another, each once the last has left our sink
    // and is linked elsewhere, at most kHandBackTimeout in all, with the filters playing their
    // input as it is meanwhile.
    void handBackLocked();
    // Main thread: releases the taps and aggregates destroyed in the turn that just ended.
    void settleRetiredTaps();
    // Main thread: the grace of the connection `generation` is over; dormant taps no new tap took
    // over give their streams back.
    void settleDormantTaps(std::uint64_t generation);
    void postSettle(); // under `mutex`
};

} // namespace pipewire
