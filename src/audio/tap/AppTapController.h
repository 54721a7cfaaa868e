// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tap of one application: a private process tap of its processes, a private aggregate device
// that joins the tap (as input) to one or several output devices, and an IO block on the
// aggregate that renders the tapped audio through the application's gain, mute and equaliser.
// The three are created together and destroyed together. While the tap exists the system mutes
// the application's own output, so the user hears only what the IO block writes.
//
// Everything here runs on the main thread; only the IO block runs on the controller's queue.
// Activation blocks while the new aggregate comes alive (at most about 2 s). A failed build
// destroys whatever it created and reports a TapError; the controller stays inactive and can be
// activated again.
//
// Owners read and write `desiredGain`, the render state (target gain, mute, spectrum switch,
// meters) and the equaliser directly. An owner that tears a controller down calls
// destroyResources() and then setActive(false); it must do so before it drops an active one,
// since dropping makes no hardware call.

#include "audio/apps/AudioApp.h"
#include "audio/dsp/EQProcessor.h"
#include "audio/tap/TapError.h"
#include "audio/render/TapRenderState.h"
#include "platform/coreaudio/CoreAudio.h"
#include "platform/system/Clock.h"

#include <QStringList>
#include <QUuid>
#include <QVariantMap>

#include <memory>
#include <optional>

class AppTapController {
public:
    // Builds the queue, the render state (16384 frames of scratch) and the equaliser at
    // `sampleRate`; makes no hardware call. `clock` paces the wait for the aggregate.
    AppTapController(std::shared_ptr<AudioApp> app, QStringList targetDeviceUIDs, float sampleRate,
                     std::shared_ptr<Clock> clock = Clock::system());
    ~AppTapController();
    AppTapController(const AppTapController&) = delete;
    AppTapController& operator=(const AppTapController&) = delete;

    const std::shared_ptr<AudioApp>& app() const { return m_app; }
    // The outputs asked for, in order; the first that exists is the aggregate's main and clock.
    const QStringList& targetDeviceUIDs() const { return m_targetDeviceUIDs; }
    bool isActive() const { return m_isActive; }
    void setActive(bool active) { m_isActive = active; }
    coreaudio::AudioObjectID tapID() const { return m_tapID; }
    coreaudio::AudioObjectID aggregateID() const { return m_aggregateID; }
    coreaudio::AudioDeviceIOProcID ioProcID() const { return m_ioProcID; }
    const QUuid& tapUUID() const { return m_tapUUID; }
    const coreaudio::DispatchQueueRef& queue() const { return m_queue; }
    TapRenderState& render() { return *m_render; }
    const TapRenderState& render() const { return *m_render; }
    EQProcessor& eq() { return *m_eq; }

    // The linear gain the owner wants; copied into the render state's target at every activation.
    float desiredGain() const { return m_desiredGain; }
    void setDesiredGain(float gain) { m_desiredGain = gain; }

    // Builds and starts the tap; nothing when already active. None on success.
    std::optional<TapError> activate();
    // Stops and destroys whatever exists; statuses ignored, safe to repeat. Leaves isActive alone.
    void destroyResources();
    // Changes the route; an active tap is rebuilt on it (a failure leaves it inactive with nothing
    // allocated). An inactive one keeps the list for its next activation.
    std::optional<TapError> switchOutputs(const QStringList& uids);
    // Rebuilds an active tap under a new tap UUID after the application's processes changed.
    std::optional<TapError> refreshProcesses();

    // The object id of the device whose UID is `uid`, read afresh from the system's device list;
    // 0 when none has it.
    static coreaudio::AudioObjectID findDevice(const QString& uid);

private:
    QString tapName() const;
    QVariantMap buildAggregateDescription(const QStringList& uids) const;
    std::optional<TapError> fail(TapError error);
    void traceCreated();
    void traceStarted(float rate);

    std::shared_ptr<AudioApp> m_app;
    QStringList m_targetDeviceUIDs;
    bool m_isActive = false;
    coreaudio::AudioObjectID m_tapID = 0;
    coreaudio::AudioObjectID m_aggregateID = 0;
    coreaudio::AudioDeviceIOProcID m_ioProcID = nullptr;
    QUuid m_tapUUID;
    coreaudio::DispatchQueueRef m_queue;
    // Shared so that the IO block can hold them weakly: a block that outlives the controller
    // finds them gone and writes silence.
    std::shared_ptr<TapRenderState> m_render;
    std::shared_ptr<EQProcessor> m_eq;
    float m_desiredGain = 1.0f;
    std::shared_ptr<Clock> m_clock;
};
