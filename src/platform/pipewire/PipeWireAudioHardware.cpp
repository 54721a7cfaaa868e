// SPDX-License-Identifier: GPL-3.0-or-later
// Starting and ending the backend: the thread loop, the first connection and its first whole view
// of the graph, and the end of both.
#include "PipeWireAudioHardware_p.h"

#include <QLoggingCategory>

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
    sinkEvent = pw_loop_add_event(
        pw_thread_loop_get_loop(loop),
        [](void* data, std::uint64_t) { static_cast<Impl*>(data)->makeAskedSinks(); }, this);
    makeEvent = pw_loop_add_event(
        pw_thread_loop_get_loop(loop),
        [](void* data, std::uint64_t) { static_cast<Impl*>(data)->makeAskedFilters(); }, this);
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

void PipeWireAudioHardware::Impl::disconnect()
{
    if (!loop)
        return;
    pw_thread_loop_lock(loop);
    closeConnection();
    for (spa_source** source : {&reconnectTimer, &relinkEvent, &releaseEvent, &sinkEvent, &makeEvent}) {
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
