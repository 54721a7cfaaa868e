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
    void renderSine(float* stereo, std::uint32_t frames, double sampleRate) noexcept;
    void renderTune(float* stereo, std::uint32_t frames, double sampleRate) noexcept;
    void setStep(double frequency, double sampleRate) noexcept;

    SignalSpec m_spec;
    // A rotating phasor: one complex multiply per sample instead of a sine call, which matters
    // with sixty processes playing at once.
    double m_cos = 1, m_sin = 0;
    double m_stepCos = 1, m_stepSin = 0;
    double m_stepFrequency = -1, m_stepRate = -1;
    // Tune: frames into the current note, which note, and its decaying envelope.
    std::uint64_t m_inNote = 0;
    std::size_t m_note = 0;
    double m_envelope = 1;
    std::uint32_t m_noiseState;
};

} // namespace sim
