// SPDX-License-Identifier: GPL-3.0-or-later
#include "PipeWireAudioSystem.h"

#include "audio/engine/AudioEngine.h"
#include "platform/coreaudio/Backend.h"
#include "platform/pipewire/PipeWireAudioHardware.h"
#include "platform/workspace/LinuxWorkspace.h"

std::unique_ptr<PipeWireAudioSystem> PipeWireAudioSystem::start(QString* error)
{
    auto workspace = std::make_shared<LinuxWorkspace>();
    pipewire::PipeWireOptions options;
    // A server that goes away is the engine's error to show until it is back; the backend
    // reconnects itself.
    options.serverLost = [] { AudioEngine::shared().reportAudioSystemStopped(); };
    options.serverBack = [] { AudioEngine::shared().reportAudioSystemRunning(); };
    std::shared_ptr<pipewire::PipeWireAudioHardware> hardware =
        pipewire::PipeWireAudioHardware::connect(options, error);
    if (!hardware)
        return nullptr;
    std::unique_ptr<PipeWireAudioSystem> system(new PipeWireAudioSystem);
    system->m_workspace = std::move(workspace);
    system->m_hardware = std::move(hardware);
    coreaudio::installBackend(system->m_hardware);
    Workspace::installShared(system->m_workspace);
    return system;
}

PipeWireAudioSystem::~PipeWireAudioSystem()
{
    shutdown();
}

void PipeWireAudioSystem::setLocale(const QLocale& locale)
{
    m_workspace->setLocale(locale);
}

void PipeWireAudioSystem::shutdown()
{
    if (!m_hardware)
        return;
    // The engine, a never-destroyed singleton, keeps the workspace: its reading thread would run
    // on into exit(), through statics that are being destroyed.
    m_workspace->stopReadingApplications();
    m_hardware->shutdown();
    if (coreaudio::installedBackend() == m_hardware)
        coreaudio::installBackend(nullptr);
    m_hardware.reset();
}
