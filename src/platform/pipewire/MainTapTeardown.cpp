// SPDX-License-Identifier: GPL-3.0-or-later
// Taps and aggregates taken down in the order that stops nothing else in the graph: every tapped
// stream given back, then the sinks, then the filters.
#include "MainTapTeardown.h"
#include "PipeWireAudioHardware_p.h"

#include "platform/system/MainQueue.h"

#include <algorithm>
#include <map>
#include <set>

namespace pipewire {

using namespace coreaudio;

using Impl = PipeWireAudioHardware::Impl;

void MainTapTeardown::teardownLocked(std::vector<std::unique_ptr<TapRecord>> taps,
                                     std::vector<std::shared_ptr<AggregateRecord>> aggregates, Teardown how)
{
    for (auto& aggregate : aggregates)
        stopAllProcs(*aggregate);
    // Every stream first, in one burst, so the session manager moves them all at once.
    for (auto& tap : taps)
        giveStreamsBackLocked(*tap);
    std::set<AudioObjectID> sinkless; // taps whose sinks go now, and their links to filters with them
    bool removed = false;
    for (auto& tap : taps) {
        if (removeSinkLocked(*tap)) {
            sinkless.insert(tap->id);
            removed = true;
        }
    }
    if (how == Teardown::waiting && removed)
        roundTrip();
    // A filter whose tap's sink was handed over to a newer tap still reads it: it is cut off from
    // the sink first.
    for (auto& aggregate : aggregates) {
        const bool readsSinkLeft = std::any_of(aggregate->taps.begin(), aggregate->taps.end(),
                                               [&](AudioObjectID tap) { return !sinkless.count(tap); });
        if (readsSinkLeft)
            unlinkInputsLocked(*aggregate);
    }
    if (aggregates.empty())
        return;
    if (how == Teardown::waiting) {
        roundTrip();
        for (auto& aggregate : aggregates)
            releaseAggregateLocked(*aggregate);
        roundTrip();
        return;
    }
    // The filters go once the daemon has carried out the above (see syncAnswered).
    if (!core) {
        for (auto& aggregate : aggregates)
            releaseAggregateLocked(*aggregate);
        return;
    }
    filtersAfterSync.emplace_back(pw_core_sync(core, PW_ID_CORE, 0), std::move(aggregates));
}

void MainTapTeardown::postSettle()
{
    if (std::exchange(settlePosted, true))
        return;
    MainQueue::post([weak = weak_from_this()] {
        if (const std::shared_ptr<Impl> impl = weak.lock())
            impl->settleRetiredTaps();
    });
}

void MainTapTeardown::settleRetiredTaps()
{
    if (!loop)
        return;
    pw_thread_loop_lock(loop);
    std::vector<std::unique_ptr<TapRecord>> retired;
    std::vector<std::shared_ptr<AggregateRecord>> retiredFilters;
    {
        std::lock_guard lock(mutex);
        retired.swap(retiredTaps);
        retiredFilters.swap(retiredAggregates);
        settlePosted = false;
    }
    // Nothing here waits for the daemon: the filters go once it has removed the sinks.
    teardownLocked(std::move(retired), std::move(retiredFilters), Teardown::inTurn);
    pw_thread_loop_unlock(loop);
}

void MainTapTeardown::handBackLocked()
{
    // Every tapped stream is given back at once, and each filter whose tap goes with it plays its
    // input as it is until the session manager has moved the streams off our sinks: the
    // applications are heard throughout, rather than not at all until the last has moved. A
    // connection lost meanwhile takes the sinks and filters with it (closeConnection).
    std::vector<TapRecord*> released;
    std::vector<AggregateRecord*> filters;
    {
        std::lock_guard lock(mutex);
        std::map<AudioObjectID, TapRecord*> byID;
        for (auto& [id, tap] : taps)
            byID[id] = tap.get();
        for (auto& tap : retiredTaps)
            byID[tap->id] = tap.get();
        std::vector<TapRecord*> all;
        for (auto& [id, tap] : byID)
            all.push_back(tap);
        for (auto& tap : dormantTaps)
            all.push_back(tap.get());
        for (TapRecord* tap : all) {
            // A sink handed over to a newer tap is that tap's to give back.
            if (!tap->proxy)
                continue;
            tap->givenUp = true; // new streams of its processes are left where they go
            released.push_back(tap);
        }
        auto collect = [&](AggregateRecord& aggregate) {
            const bool ownsItsSinks =
                !aggregate.taps.empty() &&
                std::all_of(aggregate.taps.begin(), aggregate.taps.end(), [&](AudioObjectID tap) {
                    const auto it = byID.find(tap);
                    return it != byID.end() && it->second->proxy;
                });
            if (ownsItsSinks)
                filters.push_back(&aggregate);
        };
        for (auto& [id, aggregate] : aggregates)
            collect(*aggregate);
        for (auto& aggregate : retiredAggregates)
            collect(*aggregate);
    }
    for (AggregateRecord* aggregate : filters) {
        stopAllProcs(*aggregate);
        aggregate->passThrough.store(true, std::memory_order_relaxed);
    }
    // One application after another: the session manager takes a stream off its old link before
    // it links it again, and the new link carries audio only once the daemon has set it up. Given
    // back all at once, every application waited for the daemon to set up every link, and was
    // silent for several windows; one at a time, each waits for its own, while those not yet given
    // back go on through their filters.
    const auto deadline = std::chrono::steady_clock::now() + kHandBackTimeout;
    for (TapRecord* tap : released) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> moving; // a stream, the sink it leaves
        for (const auto& [stream, previous] : tap->streams)
            moving.emplace_back(stream, tap->sinkGlobalID);
        giveStreamsBackLocked(*tap);
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (moving.empty() || left <= std::chrono::milliseconds(0))
            continue;
        pw_thread_loop_unlock(loop);
        // Moved: off our sink and linked elsewhere, or ended.
        const bool moved = waitFor(
            [&] {
                return std::all_of(moving.begin(), moving.end(), [&](const auto& move) {
                    if (!nodes.count(move.first))
                        return true;
                    bool elsewhere = false;
                    for (const auto& [link, ends] : nodeLinks) {
                        if (ends.first != move.first)
                            continue;
                        if (ends.second == move.second)
                            return false;
                        elsewhere = true;
                    }
                    return elsewhere;
                });
            },
            left);
        pw_thread_loop_lock(loop);
        if (!moved && !connected())
            return; // the connection takes the sinks and filters with it
    }
}

void MainTapTeardown::settleDormantTaps(std::uint64_t connection)
{
    if (!loop)
        return;
    pw_thread_loop_lock(loop);
    std::vector<std::unique_ptr<TapRecord>> expired;
    {
        // A later connection has a grace of its own.
        std::lock_guard lock(mutex);
        if (connection == generation && !connectionLost)
            expired.swap(dormantTaps);
    }
    teardownLocked(std::move(expired), {}, Teardown::inTurn);
    pw_thread_loop_unlock(loop);
}

} // namespace pipewire
