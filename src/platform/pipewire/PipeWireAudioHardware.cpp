// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the daemon and the graph cache: registry, info, param and metadata events on
// the loop thread, and the coalesced delivery of property changes on the main thread.
#include "PipeWireAudioHardware_p.h"
#include "StreamProcess.h"

#include "platform/system/MainQueue.h"

#include <spa/param/audio/raw.h>
#include <spa/param/props.h>
#include <spa/pod/iter.h>
#include <spa/utils/result.h>

#include <QLoggingCategory>

#include <cstdlib>
#include <cstring>

// Debug messages (expected races with the daemon) only when asked for by the logging rules.
Q_LOGGING_CATEGORY(lcPipeWire, "quillmere.pipewire", QtInfoMsg)

namespace pipewire {

using namespace coreaudio;

bool PipeWireAudioHardware::Impl::start(QString* error)
{
    pw_init(nullptr, nullptr);
    loop = pw_thread_loop_new("quillmere-pw", nullptr);
    if (!loop) {
        *error = QStringLiteral("cannot create the PipeWire thread loop");
        return false;
    }
    // The real-time configuration gives the data thread, where every IO proc runs, its priority.
    context = pw_context_new(pw_thread_loop_get_loop(loop),
                             pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (!context || pw_thread_loop_start(loop) != 0) {
        *error = QStringLiteral("cannot start the PipeWire thread loop");
        return false;
    }
    pw_thread_loop_lock(loop);
    relinkEvent = pw_loop_add_event(
        pw_thread_loop_get_loop(loop),
        [](void* data, std::uint64_t) { static_cast<Impl*>(data)->relinkAggregates(); }, this);
    releaseEvent = pw_loop_add_event(
        pw_thread_loop_get_loop(loop),
        [](void* data, std::uint64_t) { static_cast<Impl*>(data)->releaseAnsweredFilters(); }, this);
    if (!openConnection()) {
        pw_thread_loop_unlock(loop);
        *error = QStringLiteral("no PipeWire daemon answers");
        return false;
    }
    reconnectTimer = pw_loop_add_timer(
        pw_thread_loop_get_loop(loop),
        [](void* data, std::uint64_t) { static_cast<Impl*>(data)->reconnect(); }, this);
    // The first answer brings every global; the second, everything the binds asked for.
    bool answered = roundTrip() && roundTrip();
    if (answered) {
        clearStaleTargets();
        answered = roundTrip();
    }
    pw_thread_loop_unlock(loop);
    if (!answered) {
        *error = QStringLiteral("the PipeWire daemon does not answer");
        return false;
    }
    std::lock_guard lock(mutex);
    observed = observe();
    return true;
}

void PipeWireAudioHardware::Impl::closeConnection()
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

void PipeWireAudioHardware::Impl::disconnect()
{
    if (!loop)
        return;
    pw_thread_loop_lock(loop);
    closeConnection();
    for (spa_source** source : {&reconnectTimer, &relinkEvent, &releaseEvent}) {
        if (*source)
            pw_loop_destroy_source(pw_thread_loop_get_loop(loop), *source);
        *source = nullptr;
    }
    pw_thread_loop_unlock(loop);
    pw_thread_loop_stop(loop);
    if (context)
        pw_context_destroy(context);
    pw_thread_loop_destroy(loop);
    context = nullptr;
    loop = nullptr;
}

PipeWireAudioHardware::Impl::~Impl()
{
    disconnect();
}

// The public face.

PipeWireAudioHardware::PipeWireAudioHardware() : d(std::make_shared<Impl>()) {}

std::shared_ptr<PipeWireAudioHardware> PipeWireAudioHardware::connect(const PipeWireOptions& options,
                                                                      QString* error)
{
    std::shared_ptr<PipeWireAudioHardware> hardware(new PipeWireAudioHardware);
    hardware->d->options = options;
    QString reason;
    if (!hardware->d->start(&reason)) {
        if (error)
            *error = reason;
        hardware->d->disconnect();
        return nullptr;
    }
    return hardware;
}

PipeWireAudioHardware::~PipeWireAudioHardware()
{
    shutdown();
    d->disconnect();
}

} // namespace pipewire
