// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's life: construction, the shared instance, start and stop, the two loops and the
// published setters. The other concerns live in AudioEngineApps/Devices/State/Taps.cpp.
#include "audio/engine/AudioEngine.h"

#include "audio/devices/AudioPropertyListener.h"
#include "audio/tap/AppTapController.h"
#include "platform/system/Log.h"
#include "platform/system/UserDefaults.h"
#include "platform/workspace/Workspace.h"

#include <QTimer>

AudioEngine::AudioEngine(UserDefaults& defaults, std::shared_ptr<Clock> clock,
                         std::shared_ptr<Workspace> workspace, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_clock(std::move(clock)), m_workspace(std::move(workspace)),
      m_catalog(*m_workspace)
{
    // Applications listed while the workspace did not know them yet (their entries still being
    // read) are found and named anew in one pass as soon as it does, not at the next poll.
    connect(m_workspace.get(), &Workspace::installedApplicationsChanged, this, [this] {
        m_catalog.forgetIdentities();
        if (isPolling())
            refreshApps();
    });
}

AudioEngine::~AudioEngine()
{
    // An engine that is dropped while taps run must not leave aggregates and IO blocks behind.
    stop();
}

AudioEngine& AudioEngine::shared()
{
    // Lives until the process ends, past the application object; the program stops it at quit.
    static AudioEngine* const engine =
        new AudioEngine(UserDefaults::standard(), Clock::system(), Workspace::shared());
    return *engine;
}

void AudioEngine::start()
{
    if (m_isReady)
        return;
    loadState();
    reloadDevices();
    installDeviceListeners();
    refreshApps();
    startPolling();
    publish(m_isReady, true, &AudioEngine::isReadyChanged);
    qCInfo(lcEngine).noquote()
        << QStringLiteral("Quillmere engine started with %1 output devices").arg(m_outputDevices.size());
}

void AudioEngine::stop()
{
    cancelLoops();
    m_deviceListeners.clear();
    for (auto& [id, controller] : m_controllers)
        controller->release();
    m_controllers.clear();
}

void AudioEngine::reportAudioSystemStopped()
{
    const TapError error = TapError::audioSystemStopped();
    m_keepUnlistedTapsUntil = Clock::SteadyTimePoint::max();
    reportTapError(error);
    qCCritical(lcEngine).noquote() << error.userText();
    if (!isPolling())
        return;
    reloadDevices();
    refreshApps();
}

void AudioEngine::reportAudioSystemRunning()
{
    if (m_keepUnlistedTapsUntil == Clock::SteadyTimePoint::max())
        m_keepUnlistedTapsUntil = m_clock->steadyNow() + returnGrace;
    if (m_lastTapError != TapError::audioSystemStopped())
        return;
    m_lastTapError.reset();
    publish(m_lastErrorMessage, std::optional<QString>(), &AudioEngine::lastErrorMessageChanged);
}

void AudioEngine::releaseTap(const QString& id)
{
    if (const auto it = m_controllers.find(id); it != m_controllers.end()) {
        it->second->release();
        m_controllers.erase(it);
    }
}

void AudioEngine::startPolling()
{
    m_pollTask = startLoop("pollTask", pollInterval, &AudioEngine::pollPass);
    m_meterTask = startLoop("meterTask", meterInterval, &AudioEngine::pollLevels);
}

// A loop is a single-shot timer that sleeps before each pass and is re-armed after it, so a pass
// that blocks (building a tap) delays the next one instead of queueing passes up. The meter loop
// is re-armed only while a tick has work (wakeMeterLoop() arms it again). The timer is a child of
// the engine: it dies with it and never calls into a destroyed engine.
QTimer* AudioEngine::startLoop(const char* name, std::chrono::milliseconds interval,
                               void (AudioEngine::*pass)())
{
    auto* timer = new QTimer(this);
    timer->setObjectName(QString::fromLatin1(name));
    timer->setSingleShot(true);
    timer->setInterval(interval);
    connect(timer, &QTimer::timeout, this, [this, timer, pass] {
        if (timer != m_pollTask && timer != m_meterTask)
            return; // cancelled
        (this->*pass)();
        if (timer == m_pollTask || (timer == m_meterTask && meterTickNeeded()))
            timer->start();
    });
    timer->start();
    return timer;
}

void AudioEngine::pollPass()
{
    reloadDevices();
    refreshApps();
}

void AudioEngine::cancelLoops()
{
    for (QTimer** task : {&m_pollTask, &m_meterTask}) {
        if (*task) {
            (*task)->stop();
            (*task)->deleteLater();
            *task = nullptr;
        }
    }
}
