// SPDX-License-Identifier: GPL-3.0-or-later
// render() runs on the simulated system's clock thread.
#include "SignalGenerator.h"

#include <cmath>
#include <numbers>

namespace sim {

namespace {

// A major-pentatonic phrase in hertz: C5 E5 G5 A5 G5 E5 D5 C5, two per second, looping.
constexpr double kTuneNotes[] = {523.25, 659.25, 783.99, 880.00, 783.99, 659.25, 587.33, 523.25};
constexpr double kNoteSeconds = 0.5;

} // namespace

SignalGenerator::SignalGenerator(const SignalSpec& spec, std::uint32_t seed)
    : m_spec(spec), m_noiseState(seed == 0 ? 0x9e3779b9u : seed)
{
}

void SignalGenerator::setSpec(const SignalSpec& spec)
{
    m_spec = spec;
}

bool SignalGenerator::isAudible() const
{
    return m_spec.type != SignalSpec::Type::Silence && m_spec.amplitude > 0;
}

float SignalGenerator::tuneSample(double sampleRate) noexcept
{
    const double t = double(m_position) / sampleRate;
    const auto noteIndex = std::size_t(t / kNoteSeconds) % std::size(kTuneNotes);
    const double inNote = std::fmod(t, kNoteSeconds);
    // A soft attack and an exponential decay make each note a gentle pluck without clicks.
    const double envelope = std::min(1.0, inNote / 0.01) * std::exp(-5.0 * inNote) *
                            std::min(1.0, (kNoteSeconds - inNote) / 0.01);
    const double w = 2 * std::numbers::pi * kTuneNotes[noteIndex] * inNote;
    ++m_position;
    return float(m_spec.amplitude * envelope * (std::sin(w) + 0.25 * std::sin(2 * w)) / 1.25);
}

void SignalGenerator::render(float* stereo, std::uint32_t frames, double sampleRate) noexcept
{
    if (!isAudible() || sampleRate <= 0) {
        std::fill(stereo, stereo + 2 * std::size_t(frames), 0.0f);
        return;
    }
    switch (m_spec.type) {
    case SignalSpec::Type::Sine: {
        const double step = m_spec.frequency / sampleRate;
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float v = float(m_spec.amplitude * std::sin(2 * std::numbers::pi * m_phase));
            stereo[2 * i] = v;
            stereo[2 * i + 1] = v;
            m_phase += step;
            m_phase -= std::floor(m_phase);
        }
        break;
    }
    case SignalSpec::Type::Noise:
        for (std::uint32_t i = 0; i < 2 * frames; ++i) {
            // xorshift32: cheap, deterministic for a given seed.
            m_noiseState ^= m_noiseState << 13;
            m_noiseState ^= m_noiseState >> 17;
            m_noiseState ^= m_noiseState << 5;
            const float uniform = float(m_noiseState) / 4294967295.0f * 2.0f - 1.0f;
            stereo[i] = m_spec.amplitude * uniform;
        }
        break;
    case SignalSpec::Type::Tune:
        for (std::uint32_t i = 0; i < frames; ++i) {
            const float v = tuneSample(sampleRate);
            stereo[2 * i] = v;
            stereo[2 * i + 1] = v;
        }
        break;
    case SignalSpec::Type::Silence:
        break;
    }
}

} // namespace sim
