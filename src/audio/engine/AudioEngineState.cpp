// SPDX-License-Identifier: GPL-3.0-or-later
// Per-application settings: every edit goes through mutate(), which stores the whole map in the
// user defaults before anything reaches a live tap.
#include "audio/engine/AudioEngine.h"

#include "audio/eq/EQBands.h"
#include "audio/eq/EQPreset.h"
#include "audio/tap/AppTapController.h"
#include "platform/system/UserDefaults.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A curve the user would hear: applying it pins the application.
bool isAudibleCurve(const EQSettings& eq)
{
    // Any nonzero preamp counts, however small, while a band needs a magnitude of at least 0.01
    // dB. For example, gains of 0.005 and −0.004 are inaudible, but −0.01 is audible.
    if (eq.preampDB != 0.0f)
        return true;
    return std::any_of(eq.gains.begin(), eq.gains.end(),
                       [](float gain) { return std::fabs(gain) >= EQBands::audibleGainDB; });
}

} // namespace

float AudioEngine::limited(float value, float lower, float upper)
{
    // NaN takes the lower bound; otherwise the value is clamped, for example (1.5, 0, 1) → 1 and
    // (−2, 0, 1) → 0.
    return std::isnan(value) ? lower : std::clamp(value, lower, upper);
}

const AppAudioState& AudioEngine::appState(const QString& id) const
{
    // Ids with no entry get one shared default-constructed state. A returned reference into
    // m_appStates goes stale once publishAppStates replaces the map, so callers that edit state
    // copy it first, as ensureTap does.
    static const AppAudioState defaultState;
    const auto entry = m_appStates.constFind(id);
    return entry != m_appStates.cend() ? *entry : defaultState;
}

AppTapController* AudioEngine::controllerFor(const QString& id) const
{
    const auto it = m_controllers.find(id);
    // Null when the application has no tap; callers skip the tap update in that case.
    return it == m_controllers.end() ? nullptr : it->second.get();
}

// Copies the map, edits one entry (a new id starts from a default state), publishes and saves.
// Listeners therefore see the change before it is written to storage.
template <typename Edit> const AppAudioState& AudioEngine::mutate(const QString& id, Edit edit)
{
    AppStateMap states = m_appStates;
    AppAudioState state = states.value(id, AppAudioState{});
    edit(state);
    states.insert(id, state);
    publishAppStates(std::move(states));
    saveState();
    // The entry is always present because it was just inserted. The reference stays valid only
    // until the next publish.
    return *m_appStates.constFind(id);
}

void AudioEngine::publishAppStates(AppStateMap states)
{
    // The old map is kept in before so that the ids of both maps can be compared. For example,
    // before {a, b} and after {b, c} checks a, b and c. A removed id compares against the default
    // state and emits only if it differed from it.
    const AppStateMap before = std::exchange(m_appStates, std::move(states));
    QStringList ids = before.keys() + m_appStates.keys();
    ids.removeDuplicates();
    for (const QString& id : std::as_const(ids)) {
        if (before.value(id) != m_appStates.value(id))
            Q_EMIT appStateChanged(id);
    }
}

void AudioEngine::loadState()
{
    // A missing or non-byte-array value, or one that fails to decode, keeps the current states.
    // Loading does not push anything to taps.
    const QVariant stored = m_defaults.value(QString::fromLatin1(storageKey));
    if (stored.typeId() != QMetaType::QByteArray)
        return;
    if (auto states = AppAudioState::decode(stored.toByteArray()))
        publishAppStates(std::move(*states));
}

void AudioEngine::saveState()
{
    // If encoding fails, the stored value is left as it was.
    if (const auto json = AppAudioState::encode(m_appStates))
        m_defaults.setValue(QString::fromLatin1(storageKey), *json);
}

void AudioEngine::pushGain(const QString& id)
{
    if (AppTapController* controller = controllerFor(id)) {
        controller->setGain(appState(id).gain());
    }
}

void AudioEngine::pushEQ(const QString& id)
{
    if (AppTapController* controller = controllerFor(id))
        controller->eq().update(appState(id).eq);
}

void AudioEngine::setVolume(float volume, const QString& id)
{
    const float v = limited(volume, 0.0f, 1.0f);
    // isMuted is read from the freshly stored state before the gain is pushed. Any volume change
    // pins the application.
    const bool muted = mutate(id, [v](AppAudioState& state) {
                           state.volume = v;
                           state.isPinned = true;
                       }).isMuted;
    pushGain(id);
    // Raising the volume above 0 on a muted application unmutes it; setting it to 0 leaves the
    // mute alone.
    if (muted && v > 0.0f)
        setMuted(false, id);
    // ensureTap returns at once for a tap that is already active, so this only creates a tap that
    // is missing.
    if (const auto app = listedApp(id); app && app->isRunningOutput())
        ensureTap(app);
}

void AudioEngine::setMuted(bool muted, const QString& id)
{
    mutate(id, [muted](AppAudioState& state) {
        state.isMuted = muted;
        state.isPinned = true;
    });
    // Muting goes to the tap's render state directly, not through the gain.
    if (AppTapController* controller = controllerFor(id))
        controller->render().setMuted(muted);
    // Only unmuting can need a new tap; muting never creates one.
    if (!muted) {
        if (const auto app = listedApp(id); app && app->isRunningOutput())
            ensureTap(app);
    }
}

void AudioEngine::setBoost(float boost, const QString& id)
{
    const float b = AppAudioState::limitedBoost(boost);
    // Unlike volume and mute, boost does not pin the application.
    mutate(id, [b](AppAudioState& state) { state.boost = b; });
    pushGain(id);
}

void AudioEngine::setPinned(bool pinned, const QString& id)
{
    mutate(id, [pinned](AppAudioState& state) { state.isPinned = pinned; });
    refreshApps();
}

void AudioEngine::setIgnored(bool ignored, const QString& id)
{
    mutate(id, [ignored](AppAudioState& state) { state.isIgnored = ignored; });
    // The tap is released before the application list is refreshed. Un-ignoring releases nothing
    // and creates no tap here.
    if (ignored)
        releaseTap(id);
    refreshApps();
}

void AudioEngine::setEQ(const EQSettings& settings, const QString& id,
                        const std::optional<QString>& presetKey)
{
    mutate(id, [&](AppAudioState& state) {
        state.eq = settings;
        state.eqPresetKey = presetKey;
        // An audible curve pins the application; a flat one never unpins it.
        if (isAudibleCurve(settings))
            state.isPinned = true;
    });
    if (AppTapController* controller = controllerFor(id))
        controller->eq().update(settings);
}

void AudioEngine::applyPreset(const EQPreset& preset, const QString& id)
{
    // The preset keeps the application's current enabled flag, and it is recorded under its
    // localization key, or under its name when it has none.
    setEQ(preset.settings(appState(id).eq.isEnabled), id, preset.localizationKey.value_or(preset.name));
}

void AudioEngine::setEQBandsEnabled(bool enabled, const QString& id)
{
    mutate(id, [enabled](AppAudioState& state) { state.eq.isEnabled = enabled; });
    pushEQ(id);
}

void AudioEngine::setEQGain(float gainDB, int band, const QString& id)
{
    mutate(id, [gainDB, band](AppAudioState& state) {
        // A band outside the gain array is ignored, yet the equaliser is still enabled and the
        // preset key cleared. Gains are clamped to ±18 dB, for example 25 → 18.
        if (band >= 0 && std::size_t(band) < state.eq.gains.size())
            state.eq.gains[std::size_t(band)] = EQBands::limited(gainDB, EQBands::gainRange);
        state.eq.isEnabled = true;
        // Any manual band edit detaches the curve from its preset.
        state.eqPresetKey.reset();
    });
    pushEQ(id);
}

void AudioEngine::setEQPreamp(float preampDB, const QString& id)
{
    mutate(id, [preampDB](AppAudioState& state) {
        // The preamp is clamped to −24…+12 dB. It changes neither the enabled flag nor the preset
        // key, and it does not pin.
        state.eq.preampDB = EQBands::limited(preampDB, EQBands::preampRange);
    });
    pushEQ(id);
}

void AudioEngine::setRoute(const std::optional<QStringList>& route, const QString& id)
{
    // The route is stored and the application pinned even when the application is not listed. A
    // nullopt route means the application follows the default output.
    mutate(id, [&route](AppAudioState& state) {
        state.routeDeviceUIDs = route;
        state.isPinned = true;
    });
    const auto app = listedApp(id);
    if (!app)
        return;
    const std::optional<QStringList> targets = routeTargets(route);
    // An empty route, or following the default when there is none, leaves the tap's outputs
    // unchanged.
    if (!targets)
        return;
    AppTapController* controller = controllerFor(id);
    // An active tap is moved in place. Otherwise a running application gets a new tap, which reads
    // the stored route.
    if (controller && controller->isActive()) {
        if (const auto error = controller->switchOutputs(*targets))
            reportTapError(*error);
        return;
    }
    if (app->isRunningOutput())
        ensureTap(app);
}

void AudioEngine::toggleRouteDevice(const QString& deviceUID, const QString& id)
{
    // A route that follows the default starts from that device. For example, following A and
    // toggling B gives [A, B], which then becomes an explicit route. Toggling the only device
    // leaves it in place, but still makes the route explicit and pins the application.
    QStringList base = routeTargets(appState(id).routeDeviceUIDs).value_or(QStringList{});

    if (!base.contains(deviceUID))
        base.append(deviceUID);
    else if (base.size() >= 2)
        base.removeOne(deviceUID);
    // The last device of a route stays: a route never becomes empty by toggling.
    setRoute(base, id);
}

void AudioEngine::resetAllAppStates()
{
    // The empty map emits appStateChanged for every application whose state differed from the
    // default.
    publishAppStates(AppStateMap{});
    // Taps are reset to unity gain, unmuted and a flat curve directly, not read back from the
    // now-empty states.
    for (auto& [id, controller] : m_controllers) {
        controller->setGain(1.0f);
        controller->render().setMuted(false);
        controller->eq().update(EQSettings::flat());
    }
    saveState();
    for (const auto& app : std::as_const(m_apps)) {
        AppTapController* controller = controllerFor(app->id());
        // Routes are gone, so each running application with a tap is moved back to the default
        // output. Nothing is moved when there is no default.
        if (!app->isRunningOutput() || !controller || !m_defaultOutputUID)
            continue;
        // A failed move is left to the tap policy, which rebuilds the tap on its next pass.
        (void)controller->switchOutputs(QStringList{*m_defaultOutputUID});
    }
    refreshApps();
}
