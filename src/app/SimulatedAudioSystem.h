// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The simulated audio system the program runs on when no real sound server backend is present:
// the scenario loaded into a real-time SimulatedAudioHardware, installed as the audio backend,
// with its workspace, and each output device recorded when asked.

#include "AudioSystem.h"

#include <QString>

#include <memory>

namespace sim {
class SimulatedAudioHardware;
}

class SimulatedAudioSystem final : public AudioSystem {
public:
    // Loads the scenario and installs the backend and workspace; none with *error set when the
    // scenario cannot be loaded or the recording folder cannot be written.
    static std::unique_ptr<SimulatedAudioSystem> start(const QString& scenarioPath, const QString& recordDir,
                                                       QString* error);
    ~SimulatedAudioSystem() override;

    // The scenario names its applications itself, in one language.
    void setLocale(const QLocale&) override {}
    // Finishes and closes the recordings and stops the hardware's clock.
    void shutdown() override;

private:
    SimulatedAudioSystem() = default;

    std::shared_ptr<sim::SimulatedAudioHardware> m_hardware;
};
