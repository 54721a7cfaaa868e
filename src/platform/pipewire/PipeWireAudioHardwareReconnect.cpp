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
    // Before anything else reaches the new daemon, so an application that connects again finds
    // its sink there when the session manager links it.
    remakeSinks();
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
    MainQueue::postAfter(kDormantGrace, [weak = weak_from_this(), generation = generation] {
        if (const std::shared_ptr<Impl> impl = weak.lock())
            impl->settleDormantTaps(generation);
    });
}

void PipeWireAudioHardware::Impl::settleDormantTaps(std::uint64_t connection)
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
