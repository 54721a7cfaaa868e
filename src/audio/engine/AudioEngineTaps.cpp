// SPDX-License-Identifier: GPL-3.0-or-later
// Tap policy, the meter tick and capture-blocked detection, and the small reads the views make.
#include "audio/engine/AudioEngine.h"

#include "audio/common/DebugLog.h"
#include "audio/devices/AudioDeviceReader.h"
#include "audio/devices/CoreAudioProperties.h"
#include "audio/tap/AppTapController.h"
#include "platform/system/Log.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

using namespace coreaudio;
namespace props = CoreAudioProperties;

namespace {

constexpr float peakDecayPerTick = 0.9f;
constexpr qint64 meterTracePeriod = 40;

// The nominal rate of the first output, which the tap's equaliser and analyser start at.
float sampleRateOf(const QString& uid)
{
    return props::nominalSampleRate(AudioDeviceReader::findDevice(uid));
}

// Whether any of the application's processes is still listed by the system.
bool hasLiveProcess(const AudioApp& app)
{
    const auto listed =
        props::readObjectList(kAudioObjectSystemObject, kAudioHardwarePropertyProcessObjectList);
    return std::any_of(app.processObjectIDs().begin(), app.processObjectIDs().end(),
                       [&](AudioObjectID process) {
                           return std::find(listed.begin(), listed.end(), process) != listed.end();
                       });
}

} // namespace

std::optional<QStringList> AudioEngine::routeTargets(const std::optional<QStringList>& route) const
{
    if (route)
        return route->isEmpty() ? std::nullopt : route;
    if (!m_defaultOutputUID)
        return std::nullopt;
    return QStringList{*m_defaultOutputUID};
}

void AudioEngine::ensureTap(const std::shared_ptr<AudioApp>& app)
{
    const QString& id = app->id();
    if (!m_tapsEnabled || m_audioCaptureBlocked || m_blockedApps.contains(id))
        return;
    const AppAudioState state = appState(id);
    if (state.isIgnored || app->processObjectIDs().empty())
        return;
    if (const auto existing = m_controllers.find(id); existing != m_controllers.end()) {
        if (existing->second->isActive())
            return;
        m_controllers.erase(existing);
    }
    if (const auto retry = m_retryAfter.constFind(id);
        retry != m_retryAfter.cend() && *retry > m_clock->now())
        return;

    const std::optional<QStringList> targets = routeTargets(state.routeDeviceUIDs);
    if (!targets)
        return;

    auto controller =
        std::make_shared<AppTapController>(app, *targets, sampleRateOf(targets->first()), m_clock);
    controller->setGain(state.gain());
    controller->render().setMuted(state.isMuted);
    controller->eq().update(state.eq);
    if (m_expandedAppID == id)
        controller->render().setSpectrumEnabled(true);

    if (const auto error = controller->activate()) {
        m_retryAfter.insert(id, m_clock->now() + retryHoldOff);
        // Short sounds often come from a process of their own: one that ended while its tap was
        // being built left nothing to tap, which is no failure to show.
        if (!hasLiveProcess(*app)) {
            qCInfo(lcEngine).noquote()
                << QStringLiteral("No tap for %1: it ended while its tap was being built").arg(app->name());
            return;
        }
        reportTapError(*error);
        qCCritical(lcEngine).noquote()
            << QStringLiteral("Tap failed for %1: %2").arg(app->name(), error->userText());
        return;
    }
    m_controllers[id] = std::move(controller);
    m_retryAfter.remove(id);
    // The silence count belongs to the tap: one left over from an earlier tap of the application
    // (ignored and listed again, or quit and relaunched) must not shorten this one's grace.
    m_silentTicks.remove(id);
    // It has heard nothing yet: its capture check counts from the next tick.
    wakeMeterLoop();
}

void AudioEngine::pollLevels()
{
    if (m_controllers.empty()) {
        if (!m_meterLevels.isEmpty())
            publish(m_meterLevels, LevelMap{}, &AudioEngine::meterLevelsChanged);
        return;
    }

    publish(m_meterLevels, takeLevels(), &AudioEngine::meterLevelsChanged);
    const QStringList release = countSilentTicks();

    ++m_levelLogTick;
    if (m_levelLogTick % meterTracePeriod == 0)
        traceMeters(m_meterLevels);

    if (!release.isEmpty())
        releaseBlockedTaps(release);
}

AudioEngine::LevelMap AudioEngine::takeLevels()
{
    LevelMap levels;
    for (const auto& [id, controller] : m_controllers)
        levels.insert(id, controller->render().takePeaks(peakDecayPerTick));
    return levels;
}

QStringList AudioEngine::countSilentTicks()
{
    QStringList release;
    for (const auto& [id, controller] : m_controllers) {
        const TapRenderState& render = controller->render();
        const auto app = listedApp(id);
        const bool running = app && app->isRunningOutput();
        qint64& silent = m_silentTicks[id];
        // Silence alone cannot tell a denied tap from a quiet application; where the system
        // shows audio arriving, zeros and all, the tap is not denied. Asked only of the few taps
        // that have heard nothing yet.
        if (controller->isActive() && !render.sawAudioSinceCleared() && running &&
            !controller->inputFlows().value_or(false)) {
            if (++silent > silentTicksBeforeRelease)
                release.append(id);
        } else {
            silent = 0;
        }
    }
    return release;
}

bool AudioEngine::meterTickNeeded() const
{
    if (m_levelWatches > 0 || DebugLog::isEnabled())
        return true;
    // A tap that has heard nothing while its application plays is being counted towards denied
    // capture; every other tap's count is 0 and stays 0 until a main-thread change (a new tap, a
    // retry, an application that starts playing) makes it one of these.
    for (const auto& [id, controller] : m_controllers) {
        if (!controller->isActive() || controller->render().sawAudioSinceCleared())
            continue;
        if (const auto app = listedApp(id); app && app->isRunningOutput())
            return true;
    }
    return false;
}

void AudioEngine::wakeMeterLoop()
{
    if (m_meterTask && !m_meterTask->isActive() && meterTickNeeded())
        m_meterTask->start();
}

std::unique_ptr<LevelWatch> AudioEngine::watchLevels()
{
    if (m_levelWatches++ == 0) {
        // The view shows the levels of now, not those of the last tick someone watched; no tick is
        // counted for it, so the capture check keeps its pace.
        if (!m_controllers.empty())
            publish(m_meterLevels, takeLevels(), &AudioEngine::meterLevelsChanged);
        else if (!m_meterLevels.isEmpty())
            publish(m_meterLevels, LevelMap{}, &AudioEngine::meterLevelsChanged);
        wakeMeterLoop();
    }
    return std::unique_ptr<LevelWatch>(new LevelWatch(*this));
}

void AudioEngine::endLevelWatch()
{
    // The loop notices at its next pass that nobody watches any more.
    --m_levelWatches;
}

bool AudioEngine::isMeterLoopRunning() const
{
    return m_meterTask && m_meterTask->isActive();
}

void AudioEngine::traceMeters(const LevelMap& levels) const
{
    DebugLog::log([&] {
        const QString& id = levels.firstKey();
        const StereoLevel level = levels.first();
        const AppTapController* controller = controllerFor(id);
        const bool saw = controller && controller->render().sawAudioSinceCleared();
        const quint64 frames = controller ? controller->render().framesRendered() : 0;
        return QStringLiteral("meter ") + id + QStringLiteral(" peak=") + DebugLog::formatFloat(level.left) +
               QLatin1Char('/') + DebugLog::formatFloat(level.right) + QStringLiteral(" saw=") +
               (saw ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" frames=") +
               QString::number(frames);
    });
}

void AudioEngine::reportTapError(const TapError& error)
{
    m_lastTapError = error;
    publish(m_lastErrorMessage, error.userText(), &AudioEngine::lastErrorMessageChanged);
}

void AudioEngine::releaseBlockedTaps(const QStringList& ids)
{
    for (const QString& id : ids) {
        releaseTap(id);
        m_blockedApps.insert(id);
        m_silentTicks[id] = 0;
    }
    if (m_audioCaptureBlocked)
        return;
    publish(m_audioCaptureBlocked, true, &AudioEngine::audioCaptureBlockedChanged);
    qCCritical(lcEngine).noquote()
        << QStringLiteral("Audio capture is blocked — released %1 tap(s) to restore native audio")
               .arg(ids.size());
}

void AudioEngine::retryAudioCapture()
{
    m_blockedApps.clear();
    m_silentTicks.clear();
    publish(m_audioCaptureBlocked, false, &AudioEngine::audioCaptureBlockedChanged);
    for (const auto& [id, controller] : m_controllers)
        controller->render().clearSawAudio();
    refreshApps();
}

void AudioEngine::setExpandedApp(const std::optional<QString>& id)
{
    const std::optional<QString> old = m_expandedAppID;
    publish(m_expandedAppID, id, &AudioEngine::expandedAppIDChanged);
    if (old && old != id) {
        if (AppTapController* controller = controllerFor(*old))
            controller->render().setSpectrumEnabled(false);
    }
    if (id) {
        if (AppTapController* controller = controllerFor(*id))
            controller->render().setSpectrumEnabled(true);
    }
}

float AudioEngine::peakLevel() const
{
    float peak = 0.0f;
    for (const StereoLevel& level : m_meterLevels)
        peak = std::max({peak, level.left, level.right});
    return peak;
}

std::vector<float> AudioEngine::spectrumSnapshot(const QString& id)
{
    AppTapController* controller = controllerFor(id);
    return controller ? controller->render().spectrum.snapshot() : std::vector<float>{};
}
