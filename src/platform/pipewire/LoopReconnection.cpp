// SPDX-License-Identifier: GPL-3.0-or-later
// Surviving the sound server: a daemon that hangs up is connected to again from the loop thread,
// with growing delays.
#include "LoopReconnection.h"
#include "PipeWireAudioHardware_p.h"

#include "platform/system/MainQueue.h"

#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcPipeWire)

namespace pipewire {

using Impl = PipeWireAudioHardware::Impl;

namespace {

// The first attempt comes soon (a restart of the daemon takes a fraction of a second); a daemon
// that stays away is asked again at most this often, so an absent one costs nothing.
constexpr std::chrono::milliseconds kFirstReconnectDelay{500};
constexpr std::chrono::milliseconds kLongestReconnectDelay{5000};
// How long a dormant tap waits, once the connection is whole, for its application to come back
// and the engine to tap it again: several of the engine's passes, and the time an application
// takes to connect again itself.
constexpr std::chrono::milliseconds kDormantGrace{6000};

void armTimer(pw_loop* loop, spa_source* timer, std::chrono::milliseconds delay)
{
    timespec value{time_t(delay.count() / 1000), long(delay.count() % 1000) * 1000000L};
    timespec none{0, 0};
    pw_loop_update_timer(loop, timer, delay.count() > 0 ? &value : &none, nullptr, false);
}

} // namespace

void LoopReconnection::connectionDropped()
{
    bool wasLost = false;
    {
        // Emptied now, so the lists show nothing rather than what the daemon held; the proxies
        // are destroyed at the next attempt, outside the event that reports the hang-up.
        std::lock_guard lock(mutex);
        wasLost = connectionLost;
        connectionLost = true;
        for (auto& [id, node] : nodes)
            orphanNodes.push_back(std::move(node));
        for (auto* map : {&clients, &devices}) {
            for (auto& [id, record] : *map)
                orphanBound.push_back(std::move(record));
            map->clear();
        }
        for (auto* metadata : {&defaultMetadata, &settingsMetadata}) {
            if (*metadata)
                orphanMetadata.push_back(std::move(*metadata));
        }
        nodes.clear();
        processes.clear();
        ports.clear();
        graphChanged();
    }
    // Wakes any main-thread call waiting for an answer that will not come.
    pw_thread_loop_signal(loop, false);
    if (!wasLost)
        reportLoss(QStringLiteral("the sound server hung up; reconnecting"));
    scheduleReconnect();
}

void LoopReconnection::scheduleReconnect()
{
    reconnectDelay = reconnectDelay.count() == 0 ? kFirstReconnectDelay
                                                 : std::min(reconnectDelay * 2, kLongestReconnectDelay);
    armTimer(pw_thread_loop_get_loop(loop), reconnectTimer, reconnectDelay);
}

void LoopReconnection::reconnect()
{
    closeConnection();
    // The timer is armed again before the handshake: a daemon that takes the connection but never
    // answers is dropped at the next attempt.
    scheduleReconnect();
    if (!openConnection())
        return;
    // Before anything else reaches the new daemon, so an application that connects again finds
    // its sink there when the session manager links it, and its filter playing it as its tap
    // renders it.
    remakeSinks();
    remakeFilters();
    handshakeStage = 0;
    handshakeSeq = pw_core_sync(core, PW_ID_CORE, 0);
}

void LoopReconnection::handshakeAnswered()
{
    // As at the start: the first answer brings every global, the second what the binds asked for.
    if (handshakeStage == 0) {
        handshakeStage = 1;
        handshakeSeq = pw_core_sync(core, PW_ID_CORE, 0);
        return;
    }
    handshakeSeq = -1;
    armTimer(pw_thread_loop_get_loop(loop), reconnectTimer, std::chrono::milliseconds(0));
    reconnectDelay = std::chrono::milliseconds(0);
    clearStaleTargets();
    {
        std::lock_guard lock(mutex);
        connectionLost = false;
        graphChanged();
    }
    qCInfo(lcPipeWire) << "connected to the sound server again";
    MainQueue::postAfter(kDormantGrace, [weak = weak_from_this(), generation = generation] {
        if (const std::shared_ptr<Impl> impl = weak.lock())
            impl->settleDormantTaps(generation);
    });
}

void LoopReconnection::remakeFilters()
{
    // The engine keeps its taps across a restart of the sound server: each aggregate gets its
    // filter back, linked as its ports and its taps' sinks show, and the IO proc that played on it
    // plays again, with the state its tap had.
    std::vector<std::pair<AggregateRecord*, IOProc*>> orphaned;
    {
        std::lock_guard lock(mutex);
        for (const auto& [id, aggregate] : aggregates) {
            IOProc* started = nullptr;
            for (const auto& [token, proc] : procs) {
                if (proc->device == id && proc->started)
                    started = proc.get();
            }
            if (!aggregate->filter)
                orphaned.emplace_back(aggregate.get(), started);
        }
    }
    for (const auto& [aggregate, started] : orphaned) {
        if (!makeFilter(*aggregate)) {
            std::lock_guard lock(mutex);
            aggregate->failed = true;
            continue;
        }
        aggregate->running.store(started);
    }
}

void LoopReconnection::closeConnection()
{
    ++generation;
    std::vector<std::shared_ptr<AggregateRecord>> liveAggregates;
    std::vector<pw_proxy*> sinks;
    std::vector<std::unique_ptr<NodeRecord>> oldNodes;
    std::vector<std::unique_ptr<BoundRecord>> oldBound;
    std::vector<std::unique_ptr<MetadataRecord>> oldMetadata;
    {
        std::lock_guard lock(mutex);
        // Our taps and aggregates stay known by id until the engine destroys them; what stood
        // behind them dies with the connection, and nothing of theirs may reach a later one.
        for (auto& [id, aggregate] : aggregates) {
            aggregate->failed = true;
            aggregate->filterNodeID = 0;
            liveAggregates.push_back(aggregate);
        }
        for (auto& aggregate : retiredAggregates)
            liveAggregates.push_back(aggregate);
        retiredAggregates.clear();
        for (auto& [seq, filters] : filtersAfterSync)
            liveAggregates.insert(liveAggregates.end(), filters.begin(), filters.end());
        filtersAfterSync.clear();
        liveAggregates.insert(liveAggregates.end(), filtersAnswered.begin(), filtersAnswered.end());
        filtersAnswered.clear();
        auto forget = [&](TapRecord& tap) {
            if (tap.proxy) {
                spa_hook_remove(&tap.proxyListener);
                sinks.push_back(tap.proxy);
            }
            tap.proxy = nullptr;
            tap.sinkGlobalID = 0;
            tap.streams.clear();
        };
        for (auto& [id, tap] : taps)
            forget(*tap);
        for (auto* list : {&retiredTaps, &dormantTaps}) {
            for (auto& tap : *list)
                forget(*tap);
        }
        oldNodes = std::move(orphanNodes);
        oldBound = std::move(orphanBound);
        oldMetadata = std::move(orphanMetadata);
        orphanNodes.clear();
        orphanBound.clear();
        orphanMetadata.clear();
        for (auto& [id, node] : nodes)
            oldNodes.push_back(std::move(node));
        for (auto* map : {&clients, &devices}) {
            for (auto& [id, record] : *map)
                oldBound.push_back(std::move(record));
            map->clear();
        }
        for (auto* metadata : {&defaultMetadata, &settingsMetadata}) {
            if (*metadata)
                oldMetadata.push_back(std::move(*metadata));
        }
        nodes.clear();
        processes.clear();
        ports.clear();
        nodeLinks.clear();
        graphChanged();
    }
    for (const auto& aggregate : liveAggregates)
        releaseAggregateLocked(*aggregate);
    for (pw_proxy* sink : sinks)
        pw_proxy_destroy(sink);
    for (auto& node : oldNodes) {
        spa_hook_remove(&node->listener);
        pw_proxy_destroy(node->proxy);
    }
    for (auto& record : oldBound) {
        spa_hook_remove(&record->listener);
        pw_proxy_destroy(record->proxy);
    }
    for (auto& metadata : oldMetadata) {
        spa_hook_remove(&metadata->listener);
        pw_proxy_destroy(metadata->proxy);
    }
    if (registry) {
        spa_hook_remove(&registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        registry = nullptr;
    }
    if (core) {
        spa_hook_remove(&coreListener);
        pw_core_disconnect(core);
        core = nullptr;
    }
    handshakeSeq = -1;
}

} // namespace pipewire
