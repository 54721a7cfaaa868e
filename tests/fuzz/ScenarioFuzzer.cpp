// SPDX-License-Identifier: GPL-3.0-or-later
// The scenario loader: any input is either refused with a message or loads into the simulated
// audio system, whose clock then runs a few cycles of a real device's length.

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
    // The real-time clock paces its cycles by this; a rate no device has would stretch it to
    // hours (or past what a clock can count) or shrink it to a spin.
    const double seconds = hardware.cycleSeconds();
    if (!(seconds >= 512 / sim::DeviceSpec::maxSampleRate && seconds <= 512 / sim::DeviceSpec::minSampleRate))
        std::abort();
    for (int cycle = 0; cycle < 4; ++cycle)
        hardware.advance(512);
    return 0;
}
