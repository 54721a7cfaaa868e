// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimulatedAudioSystem.h"

#include "platform/coreaudio/Backend.h"
#include "platform/sim/SimulatedAudioHardware.h"
#include "platform/sim/SimulatedWorkspace.h"

std::unique_ptr<SimulatedAudioSystem> SimulatedAudioSystem::start(const QString& scenarioPath,
                                                                  const QString& recordDir, QString* error)
{
    const std::optional<sim::Scenario> scenario = sim::Scenario::fromFile(scenarioPath, error);
    if (!scenario)
        return nullptr;

    std::unique_ptr<SimulatedAudioSystem> system(new SimulatedAudioSystem);
    system->m_hardware =
        std::make_shared<sim::SimulatedAudioHardware>(sim::SimulatedAudioHardware::ClockMode::RealTime);
    if (!system->m_hardware->load(*scenario, error))
        return nullptr;
    if (!recordDir.isEmpty() && !system->m_hardware->startRecording(recordDir, error))
        return nullptr;
    coreaudio::installBackend(system->m_hardware);
    Workspace::installShared(std::make_shared<sim::SimulatedWorkspace>(*scenario));
    return system;
}

SimulatedAudioSystem::~SimulatedAudioSystem()
{
    shutdown();
}

void SimulatedAudioSystem::shutdown()
{
    if (!m_hardware)
        return;
    m_hardware->stopRecording(); // nothing to finish when it never recorded
    // The installed backend is the hardware's last owner: letting go of it here joins the clock
    // thread now, instead of leaving it rendering until static destruction after main returns.
    if (coreaudio::installedBackend() == m_hardware)
        coreaudio::installBackend(nullptr);
    m_hardware.reset();
}
