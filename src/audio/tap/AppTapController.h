// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tap of one application: a private process tap of its processes, a private aggregate device
// that joins the tap (as input) to one or several output devices, and an IO block on the
// aggregate that renders the tapped audio through the application's gain, mute and equaliser.
// The three are created together and destroyed together. While the tap exists the system mutes
// the application's own output, so the user hears only what the IO block writes.
//
// Everything here runs on the main thread; only the IO block runs on the controller's queue.
// Activation waits for the new aggregate to come alive (at most about 2 s); a backend that keeps
// Backend.h's contract reports it alive at once, so nothing waits on the graph. A failed build
// destroys whatever it created and reports a TapError; the controller stays inactive and can be
// activated again.
//
// Owners set the gain through setGain(), and the render state's mute, spectrum switch and meters
// and the equaliser directly. An owner calls release() before it drops an active controller,
// since dropping makes no hardware call.

#include "audio/apps/AudioApp.h"
#include "audio/dsp/EQProcessor.h"
#include "audio/render/TapRenderState.h"
#include "audio/tap/TapError.h"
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
    coreaudio::AudioObjectID tapID() const { return m_tapID; }
    coreaudio::AudioObjectID aggregateID() const { return m_aggregateID; }
    coreaudio::AudioDeviceIOProcID ioProcID() const { return m_ioProcID; }
    const QUuid& tapUUID() const { return m_tapUUID; }
    const coreaudio::DispatchQueueRef& queue() const { return m_queue; }
    TapRenderState& render() { return *m_render; }
    const TapRenderState& render() const { return *m_render; }
    EQProcessor& eq() { return *m_eq; }

    // The linear gain the owner wants: the render state heads for it now, and every later
    // activation or rebuild heads for it too.
    float desiredGain() const { return m_desiredGain; }
    void setGain(float gain);

    // Whether audio reaches the tap at all, silent or not: false while nothing arrives from the
    // tapped processes (the system withholds it), none when the system cannot tell (or there is
    // no tap), so that only silence can hint at a denial.
    std::optional<bool> inputFlows() const;

    // Builds and starts the tap; nothing when already active. None on success.
    std::optional<TapError> activate();
    // Stops and destroys whatever exists and leaves the controller inactive; statuses ignored,
    // safe to repeat.
    void release();
    // Changes the route; an active tap is rebuilt on it (a failure leaves it inactive with nothing
    // allocated). An inactive one keeps the list for its next activation.
    std::optional<TapError> switchOutputs(const QStringList& uids);
    // Rebuilds an active tap under a new tap UUID after the application's processes changed.
    std::optional<TapError> refreshProcesses();
    // The same on a new object of the application (listed again after it had been dropped): the
    // tap follows that object's processes from now on.
    std::optional<TapError> refreshProcesses(std::shared_ptr<AudioApp> app);

private:
    // How a new path's first cycle starts: from silence, fading in, when the application's audio
    // comes to the tap from elsewhere; from the gain the old path reached when a rebuild in one
    // turn hands the old path's audio over (Backend.h), where a fade from silence would itself
    // be a drop in the middle of the sound.
    enum class Onset { fadeIn, goOn };
    std::optional<TapError> activate(Onset onset);
    // The steps of activate(), in order; each failure destroys what the earlier ones made.
    std::optional<TapError> createTap();
    std::optional<TapError> createAggregate(const QStringList& outputs);
    float primeRenderState(Onset onset);
    std::optional<TapError> startIO();
    void destroyResources();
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
