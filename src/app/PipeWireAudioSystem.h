// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The session's PipeWire daemon as the program's audio system: the backend connected to it and
// installed, with the desktop's workspace, whose entries name the applications, give their
// icons, and name the streams that only say which program plays them.

#include "AudioSystem.h"

#include <memory>

class LinuxWorkspace;

namespace pipewire {
class PipeWireAudioHardware;
}

class PipeWireAudioSystem final : public AudioSystem {
public:
    // Connects and installs the backend and workspace; none with *error set when no daemon
    // answers in time.
    static std::unique_ptr<PipeWireAudioSystem> start(QString* error);
    ~PipeWireAudioSystem() override;

    void setLocale(const QLocale& locale) override;
    // Releases whatever the engine left, so every stream plays where it did before.
    void shutdown() override;

private:
    PipeWireAudioSystem() = default;

    std::shared_ptr<LinuxWorkspace> m_workspace;
    std::shared_ptr<pipewire::PipeWireAudioHardware> m_hardware;
};
