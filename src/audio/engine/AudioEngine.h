// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one owner of the program's audio state: the listed applications, the output and input
// devices with their volumes and mutes, the per-application settings (stored in the user
// defaults), the live meter levels, the per-application taps and the flags the interface shows.
// Every change the user makes to audio goes through its operations; views observe its published
// fields and never change them.
//
// Published fields notify through their change signal on every assignment, also when the value
// is unchanged: the application list every 1.5 s, the meter levels every 50 ms while any tap
// exists. Device fields are only assigned when they change. The per-application states notify
// application by application: appStateChanged(id) for each application whose state changed, so
// a drag in one row touches that row alone. Signals are emitted after the field holds its new
// value.
//
// Life: constructed idle (no input or output); start() loads the stored states, reads the
// devices, listens for default-output changes, lists the applications (tapping those that play)
// and starts two main-thread loops: every 1.5 s the devices and the application list are read
// again, every 50 ms the taps' meters are read. stop() ends the loops and releases every tap but
// leaves the engine ready, so the engine runs at most once per object.
//
// Tap policy: an application that plays gets a tap on its route (or the default output) unless
// taps are off, capture is considered blocked, it is ignored, or its last tap failed less than
// 4 s ago. A tap that stays silent for 201 meter ticks while its application plays, and that the
// system does not show receiving audio, is taken for denied capture: it is released so the
// application plays natively again, and audioCaptureBlocked is set until retryAudioCapture().
//
// Everything runs on the main thread; building a tap blocks it while the new aggregate device
// comes alive (up to about 2 s).

#include "audio/apps/AudioApp.h"
#include "audio/apps/AudioProcessCatalog.h"
#include "audio/devices/AudioDevice.h"
#include "audio/devices/AudioInputDevice.h"
#include "audio/engine/AppAudioState.h"
#include "audio/engine/LevelWatch.h"
#include "audio/eq/EQSettings.h"
#include "audio/render/StereoLevel.h"
#include "audio/tap/TapError.h"
#include "platform/system/Clock.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class AppTapController;
class AudioPropertyListener;
class LevelWatch;
class QTimer;
class UserDefaults;
class Workspace;
struct EQPreset;

class AudioEngine : public QObject {
    Q_OBJECT

public:
    using AppList = QList<std::shared_ptr<AudioApp>>;
    using AppStateMap = AppAudioState::Map;
    using LevelMap = QMap<QString, StereoLevel>;
    using ControllerMap = std::map<QString, std::shared_ptr<AppTapController>>;

    // User-defaults keys: the per-application states (JSON as data) and the hidden device UIDs.
    static constexpr const char* storageKey = "Quillmere.appStates.v1";
    static constexpr const char* hiddenDevicesKey = "Quillmere.hiddenDevices.v1";
    // How long an application whose tap failed is left alone.
    static constexpr std::chrono::seconds retryHoldOff{4};
    // Consecutive silent meter ticks a playing tap may have before it counts as capture-blocked.
    static constexpr qint64 silentTicksBeforeRelease = 200;
    static constexpr std::chrono::milliseconds pollInterval{1500};
    static constexpr std::chrono::milliseconds meterInterval{50};
    // How long the taps of applications that went with a stopped audio system are kept once it
    // runs again, for their applications to come back to them: several passes, and the time an
    // application takes to connect again itself.
    static constexpr std::chrono::seconds returnGrace{6};

    // The audio backend is the one installed with coreaudio::installBackend.
    AudioEngine(UserDefaults& defaults, std::shared_ptr<Clock> clock, std::shared_ptr<Workspace> workspace,
                QObject* parent = nullptr);
    ~AudioEngine() override;

    // The program's engine over the standard defaults, the system clock and the shared workspace;
    // created on first use.
    static AudioEngine& shared();

    // ---- Published state -------------------------------------------------------------------
    const AppList& apps() const { return m_apps; }
    const QList<AudioDevice>& outputDevices() const { return m_outputDevices; }
    const QList<AudioInputDevice>& inputDevices() const { return m_inputDevices; }
    const std::optional<QString>& defaultOutputUID() const { return m_defaultOutputUID; }
    const QMap<QString, float>& deviceVolumes() const { return m_deviceVolumes; }
    const QMap<QString, bool>& deviceMutes() const { return m_deviceMutes; }
    // An application without an entry has the default AppAudioState.
    const AppStateMap& appStates() const { return m_appStates; }
    // The application's stored state, or the default state when it has none. The reference holds
    // until the next change of any application's state; copy what must outlive that.
    const AppAudioState& appState(const QString& id) const;
    const LevelMap& meterLevels() const { return m_meterLevels; }
    // The user text of the last failed tap or route change; never cleared.
    const std::optional<QString>& lastErrorMessage() const { return m_lastErrorMessage; }
    // The failure that message describes, for views that say it in the interface's language.
    const std::optional<TapError>& lastTapError() const { return m_lastTapError; }
    bool audioCaptureBlocked() const { return m_audioCaptureBlocked; }
    bool isReady() const { return m_isReady; }
    // The application whose equaliser editor is open.
    const std::optional<QString>& expandedAppID() const { return m_expandedAppID; }

    // False: no tap is ever built (the --no-audio launch option sets this before start()).
    bool tapsEnabled() const { return m_tapsEnabled; }
    void setTapsEnabled(bool enabled) { m_tapsEnabled = enabled; }

    // ---- Life --------------------------------------------------------------------------------
    void start();
    void stop();
    // One pass of the application list: re-reads the processes, lists and sorts the applications,
    // rebuilds taps whose processes changed, releases the taps of applications no longer listed
    // and requests a tap for every listed application that plays.
    void refreshApps();
    // One meter tick: publishes each tap's peaks, decays them and counts silent taps. The meter
    // loop calls it every 50 ms.
    void pollLevels();
    // The listed applications that produce sound now, in list order.
    AppList playingApps() const;
    // The audio system itself stopped (its server went away): that becomes the last tap error,
    // and a running engine reads the devices and applications again at once, so the lists show
    // what is left rather than what was. The taps stay, with their states, though their
    // applications are no longer listed: the backend gives them back to the applications as they
    // return, so each plays at its stored level from its first buffer.
    void reportAudioSystemStopped();
    // The audio system is whole again: a stopped-server error is no longer true, so it goes. Any
    // other error stays until a later one replaces it. Taps kept for applications that went with
    // the system wait returnGrace for them; a pass after that releases the rest.
    void reportAudioSystemRunning();

    // ---- Per-application settings (each stores all states at once) ---------------------------
    void setVolume(float volume, const QString& id);
    void setMuted(bool muted, const QString& id);
    void setBoost(float boost, const QString& id);
    void setPinned(bool pinned, const QString& id);
    void setIgnored(bool ignored, const QString& id);
    void setEQ(const EQSettings& settings, const QString& id, const std::optional<QString>& presetKey);
    void applyPreset(const EQPreset& preset, const QString& id);
    void setEQBandsEnabled(bool enabled, const QString& id);
    void setEQGain(float gainDB, int band, const QString& id);
    void setEQPreamp(float preampDB, const QString& id);
    // None: follow the default output; an empty list: play nowhere.
    void setRoute(const std::optional<QStringList>& route, const QString& id);
    void toggleRouteDevice(const QString& deviceUID, const QString& id);
    // Forgets every application's settings; live taps return to unity gain, unmuted and flat, and
    // playing ones to the default output.
    void resetAllAppStates();

    // ---- Devices -----------------------------------------------------------------------------
    // Re-reads devices, default output, volumes and mutes; republishes what changed. A new default
    // output moves the taps of the applications that follow it.
    void reloadDevices();
    void setDeviceVolume(float volume, const QString& uid);
    void toggleDeviceMute(const QString& uid);
    // Writes the device's nominal rate, then reads the devices again so the new rate is published.
    void setDeviceSampleRate(double rate, const QString& uid);
    // Makes the device the system default and moves the taps that follow the default at once.
    void setDefaultOutput(const QString& uid);
    // Hiding also clears every stored route that names the device.
    void hideDevice(const QString& uid);
    void unhideDevice(const QString& uid);
    // The present devices the user hid, read afresh.
    QList<AudioDevice> hiddenDevices() const;

    // ---- Taps and views ----------------------------------------------------------------------
    void retryAudioCapture();
    void setExpandedApp(const std::optional<QString>& id);
    // The loudest channel over all meter levels; 0 without levels.
    float peakLevel() const;
    // The 40 spectrum bars of the application's tap, or empty when it has none.
    std::vector<float> spectrumSnapshot(const QString& id);
    // A hold on the live levels for a view that shows them, kept while it is on screen: the first
    // hold publishes the levels of now at once, and while any is held the meter levels are
    // republished every 50 ms.
    [[nodiscard]] std::unique_ptr<LevelWatch> watchLevels();
    // Whether the meter loop is counting down to its next tick.
    bool isMeterLoopRunning() const;

    // The taps, for diagnostics and tests: each tapped application's controller, active or not.
    const ControllerMap& controllers() const { return m_controllers; }
    // Whether the two loops run.
    bool isPolling() const { return m_pollTask != nullptr && m_meterTask != nullptr; }

Q_SIGNALS:
    void appsChanged();
    void outputDevicesChanged();
    void inputDevicesChanged();
    void defaultOutputUIDChanged();
    void deviceVolumesChanged();
    void deviceMutesChanged();
    void appStateChanged(const QString& id);
    void meterLevelsChanged();
    void lastErrorMessageChanged();
    void audioCaptureBlockedChanged();
    void isReadyChanged();
    void expandedAppIDChanged();

private:
    friend class LevelWatch;

    // AudioEngine.cpp: life and loops.
    void startPolling();
    QTimer* startLoop(const char* name, std::chrono::milliseconds interval, void (AudioEngine::*pass)());
    void pollPass();
    void cancelLoops();
    // Releases the application's tap, if it has one, and forgets its controller.
    void releaseTap(const QString& id);
    // Where a tap with this route plays: the route's devices, or the default output when it
    // follows the default; none when the route is empty or there is no default.
    std::optional<QStringList> routeTargets(const std::optional<QStringList>& route) const;

    // AudioEngineApps.cpp: the application list.
    std::shared_ptr<AudioApp> listedApp(const QString& id) const;
    void sortApps(AppList& apps) const;
    // Whether the taps of applications no longer listed stay (the audio system stopped, or came
    // back less than returnGrace ago); forgets a grace that is over.
    bool keepsUnlistedTaps();

    // AudioEngineState.cpp: per-application settings and their storage.
    // `value` within lower…upper; NaN gives `lower`, so a bad value from a view is never loud and
    // never makes the stored states unwritable.
    static float limited(float value, float lower, float upper);
    template <typename Edit> const AppAudioState& mutate(const QString& id, Edit edit);
    // Every change of the states goes through here: it takes the new map, then tells the views of
    // each application whose state differs.
    void publishAppStates(AppStateMap states);
    void loadState();
    void saveState();
    void pushGain(const QString& id);
    void pushEQ(const QString& id);
    AppTapController* controllerFor(const QString& id) const;

    // AudioEngineDevices.cpp: devices and the default output.
    QSet<QString> storedHiddenUIDs() const;
    void storeHiddenUIDs(const QSet<QString>& uids);
    void installDeviceListeners();
    void handleDefaultDeviceChange(const std::optional<QString>& newDefault);
    std::optional<AudioDevice> findOutputDevice(const QString& uid) const;

    // AudioEngineTaps.cpp: tap policy, meters and capture-blocked detection.
    void ensureTap(const std::shared_ptr<AudioApp>& app);
    void releaseBlockedTaps(const QStringList& ids);
    void traceMeters(const LevelMap& levels) const;
    // Each tap's peaks as read now, decayed for the next tick.
    LevelMap takeLevels();
    // Counts each tap's silent tick; the taps whose count passed the limit.
    QStringList countSilentTicks();
    // Whether a meter tick has work: a view watches the levels, the developer trace writes its
    // meter lines, or an active tap has heard nothing yet while its application plays.
    bool meterTickNeeded() const;
    // Arms the meter loop when a tick has work and it is not already counting down; called where
    // a reason to tick may begin (a new tap, a pass of the application list, a new watch).
    void wakeMeterLoop();
    void endLevelWatch();
    // Publishes a failed tap or route change: the error and its text change together.
    void reportTapError(const TapError& error);

    // Published setters: assign and notify.
    // Every published field changes through here: it takes the new value, then tells the views.
    template <typename T, typename Value>
    void publish(T& field, Value&& value, void (AudioEngine::*changed)())
    {
        field = std::forward<Value>(value);
        Q_EMIT(this->*changed)();
    }

    UserDefaults& m_defaults;
    std::shared_ptr<Clock> m_clock;
    std::shared_ptr<Workspace> m_workspace;
    AudioProcessCatalog m_catalog; // asks m_workspace

    AppList m_apps;
    QList<AudioDevice> m_outputDevices;
    QList<AudioInputDevice> m_inputDevices;
    std::optional<QString> m_defaultOutputUID;
    QMap<QString, float> m_deviceVolumes;
    QMap<QString, bool> m_deviceMutes;
    AppStateMap m_appStates;
    LevelMap m_meterLevels;
    std::optional<QString> m_lastErrorMessage;
    std::optional<TapError> m_lastTapError;
    bool m_audioCaptureBlocked = false;
    bool m_isReady = false;
    std::optional<QString> m_expandedAppID;
    bool m_tapsEnabled = true;

    ControllerMap m_controllers;
    QMap<QString, Clock::TimePoint> m_retryAfter;
    QMap<QString, qint64> m_silentTicks;
    qint64 m_levelLogTick = 0;
    QSet<QString> m_blockedApps;
    // Until when the taps of unlisted applications are kept: the end of the grace after the audio
    // system came back, the far future while it is stopped, none otherwise.
    std::optional<Clock::SteadyTimePoint> m_keepUnlistedTapsUntil;
    QTimer* m_pollTask = nullptr;
    QTimer* m_meterTask = nullptr;
    int m_levelWatches = 0;
    std::vector<std::unique_ptr<AudioPropertyListener>> m_deviceListeners;
};
