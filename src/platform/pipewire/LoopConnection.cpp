// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the daemon: its core and registry events on the loop thread, and the bounded
// round trips of the main thread.
#include "LoopConnection.h"
#include "PipeWireAudioHardware_p.h"

#include "platform/system/MainQueue.h"

#include <spa/utils/result.h>

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcPipeWire)

namespace pipewire {

using Impl = PipeWireAudioHardware::Impl;

namespace {

// Core and registry events.

const pw_core_events coreEvents = [] {
    pw_core_events events{};
    events.version = PW_VERSION_CORE_EVENTS;
    events.done = [](void* data, std::uint32_t id, int seq) {
        auto* impl = static_cast<LoopConnection*>(data);
        if (id == PW_ID_CORE) {
            impl->lastDoneSeq = seq;
            if (seq == impl->handshakeSeq)
                impl->handshakeAnswered();
            impl->syncAnswered(seq);
            pw_thread_loop_signal(impl->loop, false);
        }
    };
    events.error = [](void* data, std::uint32_t id, int, int res, const char* message) {
        auto* impl = static_cast<LoopConnection*>(data);
        const QString text =
            QStringLiteral("daemon error on %1: %2 (%3)")
                .arg(id)
                .arg(QString::fromUtf8(message ? message : ""), QString::fromUtf8(spa_strerror(res)));
        // A short stream can be gone before our bind of it reaches the daemon, which then answers
        // the bind and our proxy's destroy with "no such" errors: expected, not worth a warning.
        if (res == -ENOENT)
            qCDebug(lcPipeWire).noquote() << text;
        else
            qCWarning(lcPipeWire).noquote() << text;
        if (id == PW_ID_CORE && res == -EPIPE)
            impl->connectionDropped();
    };
    return events;
}();

const pw_registry_events registryEvents = [] {
    pw_registry_events events{};
    events.version = PW_VERSION_REGISTRY_EVENTS;
    events.global = [](void* data, std::uint32_t id, std::uint32_t, const char* type, std::uint32_t,
                       const spa_dict* props) {
        static_cast<LoopConnection*>(data)->onGlobal(id, type, props);
    };
    events.global_remove = [](void* data, std::uint32_t id) {
        static_cast<LoopConnection*>(data)->onGlobalRemove(id);
    };
    return events;
}();

} // namespace

bool LoopConnection::roundTrip()
{
    // The caller holds the loop lock; waiting releases it so the loop can run the answer.
    {
        std::lock_guard lock(mutex);
        if (connectionLost || !core)
            return false;
    }
    const int seq = pw_core_sync(core, PW_ID_CORE, 0);
    timespec deadline{};
    pw_thread_loop_get_time(loop, &deadline,
                            std::int64_t(options.roundTripTimeout.count()) * SPA_NSEC_PER_MSEC);
    while (lastDoneSeq != seq) {
        {
            std::lock_guard lock(mutex);
            if (connectionLost)
                return false;
        }
        if (pw_thread_loop_timed_wait_full(loop, &deadline) != 0)
            return lastDoneSeq == seq;
    }
    return true;
}

void LoopConnection::setMetadata(MetadataRecord* metadata, std::uint32_t subject, const char* key,
                                 const char* type, const char* value)
{
    if (metadata && metadata->proxy)
        pw_metadata_set_property(reinterpret_cast<pw_metadata*>(metadata->proxy), subject, key, type, value);
}

bool LoopConnection::openConnection()
{
    lastDoneSeq = -1;
    core = pw_context_connect(
        context,
        pw_properties_new(PW_KEY_APP_NAME, "Quillmere", PW_KEY_APP_ID, "org.quillmere.Quillmere", nullptr),
        0);
    if (!core)
        return false;
    pw_core_add_listener(core, &coreListener, &coreEvents, this);
    registry = pw_core_get_registry(core, PW_VERSION_REGISTRY, 0);
    pw_registry_add_listener(registry, &registryListener, &registryEvents, this);
    return true;
}

void LoopConnection::reportLoss(const QString& why)
{
    qCWarning(lcPipeWire).noquote() << why;
    MainQueue::post([weak = weak_from_this()] {
        if (const std::shared_ptr<Impl> impl = weak.lock(); impl && impl->options.serverLost)
            impl->options.serverLost();
    });
}

void LoopConnection::reportBack()
{
    MainQueue::post([weak = weak_from_this()] {
        if (const std::shared_ptr<Impl> impl = weak.lock(); impl && impl->options.serverBack)
            impl->options.serverBack();
    });
}

} // namespace pipewire
