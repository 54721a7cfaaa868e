// SPDX-License-Identifier: GPL-3.0-or-later
// Surviving the sound server: a daemon that hangs up is connected to again from the loop thread,
// with growing delays, and a session manager that restarts gets our stream targets back.
#include "PipeWireAudioHardware_p.h"

#include "platform/system/MainQueue.h"

#include <QLoggingCategory>

#include <algorithm>

Q_DECLARE_LOGGING_CATEGORY(lcPipeWire)

namespace pipewire {

namespace {

// The first attempt comes soon (a restart of the daemon takes a fraction of a second); a daemon
// that stays away is asked again at most this often, so an absent one costs nothing.
constexpr std::chrono::milliseconds kFirstReconnectDelay{500};
constexpr std::chrono::milliseconds kLongestReconnectDelay{5000};

void armTimer(pw_loop* loop, spa_source* timer, std::chrono::milliseconds delay)
{
    timespec value{time_t(delay.count() / 1000), long(delay.count() % 1000) * 1000000L};
    timespec none{0, 0};
    pw_loop_update_timer(loop, timer, delay.count() > 0 ? &value : &none, nullptr, false);
}

} // namespace

void PipeWireAudioHardware::Impl::connectionDropped()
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

void PipeWireAudioHardware::Impl::scheduleReconnect()
{
    reconnectDelay = reconnectDelay.count() == 0 ? kFirstReconnectDelay
                                                 : std::min(reconnectDelay * 2, kLongestReconnectDelay);
    armTimer(pw_thread_loop_get_loop(loop), reconnectTimer, reconnectDelay);
}

void PipeWireAudioHardware::Impl::reconnect()
{
    closeConnection();
    // The timer is armed again before the handshake: a daemon that takes the connection but never
    // answers is dropped at the next attempt.
    scheduleReconnect();
    if (!openConnection())
        return;
    handshakeStage = 0;
    handshakeSeq = pw_core_sync(core, PW_ID_CORE, 0);
}

void PipeWireAudioHardware::Impl::handshakeAnswered()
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
}

void PipeWireAudioHardware::Impl::restoreTargets()
{
    // The entries lived in the session manager's metadata and went with it; our sinks and the
    // streams did not, so each tapped stream is sent to its tap's sink again.
    std::vector<std::pair<std::uint32_t, std::string>> targets;
    {
        std::lock_guard lock(mutex);
        for (const auto& [id, tap] : taps) {
            for (const auto& [stream, previous] : tap->streams)
                targets.emplace_back(stream, tap->sinkName);
        }
    }
    for (const auto& [stream, sink] : targets)
        setMetadata(defaultMetadata.get(), stream, "target.object", nullptr, sink.c_str());
}

void PipeWireAudioHardware::Impl::reportLoss(const QString& why)
{
    qCWarning(lcPipeWire).noquote() << why;
    MainQueue::post([weak = weak_from_this()] {
        if (const std::shared_ptr<Impl> impl = weak.lock(); impl && impl->options.serverLost)
            impl->options.serverLost();
    });
}

void PipeWireAudioHardware::Impl::reportBack()
{
    MainQueue::post([weak = weak_from_this()] {
        if (const std::shared_ptr<Impl> impl = weak.lock(); impl && impl->options.serverBack)
            impl->options.serverBack();
    });
}

} // namespace pipewire
