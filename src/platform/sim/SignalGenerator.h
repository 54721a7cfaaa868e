// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sound a simulated process plays: a sine, seeded noise, a short looping tune or silence,
// rendered as interleaved stereo. Deterministic, so tests can compare what reaches a device.
// render() runs on the simulated system's clock thread: no allocation, no lock.

#include "Scenario.h"

#include <cstdint>

namespace sim {

class SignalGenerator {
public:
    explicit SignalGenerator(const SignalSpec& spec = {}, std::uint32_t seed = 1);

    void setSpec(const SignalSpec& spec);
    const SignalSpec& spec() const { return m_spec; }
    // Silence and a zero amplitude produce nothing.
    bool isAudible() const;

    // Writes `frames` interleaved stereo frames at `sampleRate`.
    void render(float* stereo, std::uint32_t frames, double sampleRate) noexcept;

private:
    float tuneSample(double sampleRate) noexcept;

    SignalSpec m_spec;
    double m_phase = 0;           // sine: fraction of a cycle
    std::uint64_t m_position = 0; // tune: frames since the start
    std::uint32_t m_noiseState;
};

} // namespace sim
