// SPDX-License-Identifier: GPL-3.0-or-later
// The scenario loader: any input is either refused with a message or loads into the simulated
// audio system, which then plays a cycle.

#include "QuietQtMessages.h"

#include "platform/sim/Scenario.h"
#include "platform/sim/SimulatedAudioHardware.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<sim::Scenario> scenario = sim::Scenario::fromJson(json, &error);
    if (!scenario) {
        if (error.isEmpty())
            std::abort(); // refused without saying why
        return 0;
    }
    sim::SimulatedAudioHardware hardware(sim::SimulatedAudioHardware::ClockMode::Manual);
    if (!hardware.load(*scenario, &error))
        std::abort(); // the loader accepted what the system refuses
    hardware.advance(256);
    return 0;
}
