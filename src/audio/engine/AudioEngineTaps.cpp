// SPDX-License-Identifier: GPL-3.0-or-later
// Tap policy, the meter tick and capture-blocked detection, and the small reads the views make.
#include "audio/engine/AudioEngine.h"

#include "audio/tap/AppTapController.h"
#include "audio/devices/CoreAudioProperties.h"
#include "audio/common/DebugLog.h"
#include "platform/system/Log.h"

#include <cmath>

using namespace coreaudio;
namespace props = CoreAudioProperties;

namespace {

constexpr float peakDecayPerTick = 0.9f;
constexpr qint64 meterTracePeriod = 40;

// The nominal rate of the first output, which the tap's equaliser and analyser start at.
float sampleRateOf(const QString& uid)
{
    return props::nominalSampleRate(AppTapController::findDevice(uid));
}

} // namespace

void AudioEngine::ensureTap(const std::shared_ptr<AudioApp>& app)
{
    const QString& id = app->id();
    if (!m_tapsEnabled || m_audioCaptureBlocked || m_blockedApps.contains(id))
        return;
    const AppAudioState state = stateFor(id);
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

    QStringList targets;
    if (state.routeDeviceUIDs) {
        if (state.routeDeviceUIDs->isEmpty())
            return;
        targets = *state.routeDeviceUIDs;
    } else {
        if (!m_defaultOutputUID)
            return;
        targets = QStringList{*m_defaultOutputUID};
    }

    auto controller =
        std::make_shared<AppTapController>(app, targets, sampleRateOf(targets.first()), m_clock);
    const float gain = state.gain();
    controller->setDesiredGain(gain);
    controller->render().targetGain.store(gain, std::memory_order_relaxed);
    controller->render().isMuted.store(state.isMuted, std::memory_order_relaxed);
    controller->eq().update(state.eq);
    if (m_expandedAppID == id)
        controller->render().spectrumEnabled.store(true, std::memory_order_relaxed);

    if (const auto error = controller->activate()) {
        m_retryAfter.insert(id, m_clock->now() + retryHoldOff);
        setLastErrorMessage(error->userText());
        qCCritical(lcEngine).noquote()
            << QStringLiteral("Tap failed for %1: %2").arg(app->name(), error->userText());
        return;
    }
    m_controllers[id] = std::move(controller);
    m_retryAfter.remove(id);
    // The silence count belongs to the tap: one left over from an earlier tap of the application
    // (ignored and listed again, or quit and relaunched) must not shorten this one's grace.
    m_silentTicks.remove(id);
}

void AudioEngine::pollLevels()
{
    if (m_controllers.empty()) {
        if (!m_meterLevels.isEmpty())
            setMeterLevels({});
        return;
    }

    LevelMap levels;
    QStringList release;
    for (const auto& [id, controller] : m_controllers) {
        TapRenderState& render = controller->render();
        const float left = render.peakL.load(std::memory_order_relaxed);
        const float right = render.peakR.load(std::memory_order_relaxed);
        levels.insert(id, StereoLevel{left, right});
        render.peakL.store(left * peakDecayPerTick, std::memory_order_relaxed);
        render.peakR.store(right * peakDecayPerTick, std::memory_order_relaxed);

        const auto app = listedApp(id);
        const bool running = app && app->isRunningOutput();
        qint64& silent = m_silentTicks[id];
        if (controller->isActive() && !render.sawAudio.load(std::memory_order_relaxed) && running) {
            if (++silent > silentTicksBeforeRelease)
                release.append(id);
        } else {
            silent = 0;
        }
    }
    setMeterLevels(std::move(levels));

    ++m_levelLogTick;
    if (m_levelLogTick % meterTracePeriod == 0)
        traceMeters(m_meterLevels);

    if (!release.isEmpty())
        releaseBlockedTaps(release);
}

void AudioEngine::traceMeters(const LevelMap& levels) const
{
    DebugLog::log([&] {
        const QString& id = levels.firstKey();
        const StereoLevel level = levels.first();
        const AppTapController* controller = controllerFor(id);
        const bool saw = controller && controller->render().sawAudio.load(std::memory_order_relaxed);
        const quint64 frames =
            controller ? controller->render().renderedFrames.load(std::memory_order_relaxed) : 0;
        return QStringLiteral("meter ") + id + QStringLiteral(" peak=") + DebugLog::formatFloat(level.left) +
               QLatin1Char('/') + DebugLog::formatFloat(level.right) + QStringLiteral(" saw=") +
               (saw ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(" frames=") +
               QString::number(frames);
    });
}

void AudioEngine::releaseBlockedTaps(const QStringList& ids)
{
    for (const QString& id : ids) {
        if (const auto it = m_controllers.find(id); it != m_controllers.end()) {
            if (it->second->isActive())
                tearDown(*it->second);
            m_controllers.erase(it);
        }
        m_blockedApps.insert(id);
        m_silentTicks[id] = 0;
    }
    if (m_audioCaptureBlocked)
        return;
    setAudioCaptureBlocked(true);
    qCCritical(lcEngine).noquote()
        << QStringLiteral("Audio capture is blocked — released %1 tap(s) to restore native audio")
               .arg(ids.size());
}

void AudioEngine::retryAudioCapture()
{
    m_blockedApps.clear();
    m_silentTicks.clear();
    setAudioCaptureBlocked(false);
    for (const auto& [id, controller] : m_controllers)
        controller->render().sawAudio.store(false, std::memory_order_relaxed);
    refreshApps();
}

void AudioEngine::setExpandedApp(const std::optional<QString>& id)
{
    const std::optional<QString> old = m_expandedAppID;
    m_expandedAppID = id;
    Q_EMIT expandedAppIDChanged();
    if (old && old != id) {
        if (AppTapController* controller = controllerFor(*old))
            controller->render().spectrumEnabled.store(false, std::memory_order_relaxed);
    }
    if (id) {
        if (AppTapController* controller = controllerFor(*id))
            controller->render().spectrumEnabled.store(true, std::memory_order_relaxed);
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
