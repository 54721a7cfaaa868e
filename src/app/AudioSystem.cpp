// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioSystem.h"

#include "LaunchOptions.h"
#include "PipeWireAudioSystem.h"
#include "SimulatedAudioSystem.h"

#include "platform/system/Log.h"

std::unique_ptr<AudioSystem> AudioSystem::start(const LaunchOptions& options, QString* error)
{
    // Any scenario switch or recording folder counts as asking for simulation, even under "auto".
    const bool simulationAsked = options.scenarioGiven || !options.simRecordDir.isEmpty();
    const bool pipeWireAsked = options.backend == QLatin1String("pipewire");
    // "sim" skips this block entirely. For example, "auto" with `--scenario x.json` also skips it.
    if (pipeWireAsked || (options.backend == QLatin1String("auto") && !simulationAsked)) {
        QString pipeWireError;
        if (std::unique_ptr<AudioSystem> pipeWire = PipeWireAudioSystem::start(&pipeWireError))
            return pipeWire;
        // An explicit "pipewire" request does not fall back: the daemon's error is returned to the
        // user.
        if (pipeWireAsked) {
            *error = QStringLiteral("PipeWire: %1").arg(pipeWireError);
            return nullptr;
        }
        // "auto" only logs the failure and falls through to the demo scenario.
        qCInfo(lcApp).noquote()
            << QStringLiteral("PipeWire: %1; playing the simulated demo").arg(pipeWireError);
    }
    return SimulatedAudioSystem::start(options.scenarioPath, options.simRecordDir, error);
}
