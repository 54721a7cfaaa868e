// SPDX-License-Identifier: GPL-3.0-or-later
// render() runs on the simulated system's clock thread.
#include "SignalGenerator.h"

#include <algorithm>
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

void SignalGenerator::setStep(double frequency, double sampleRate) noexcept
{
    if (frequency == m_stepFrequency && sampleRate == m_stepRate)
        return;
    const double w = 2 * std::numbers::pi * frequency / sampleRate;
    m_stepCos = std::cos(w);
    m_stepSin = std::sin(w);
    m_stepFrequency = frequency;
    m_stepRate = sampleRate;
}

void SignalGenerator::renderSine(float* stereo, std::uint32_t frames, double sampleRate) noexcept
{
    setStep(m_spec.frequency, sampleRate);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const auto v = float(m_spec.amplitude * m_sin);
        stereo[2 * i] = v;
        stereo[2 * i + 1] = v;
        const double c = m_cos * m_stepCos - m_sin * m_stepSin;
        m_sin = m_sin * m_stepCos + m_cos * m_stepSin;
        m_cos = c;
    }
    // Rounding would slowly change the phasor's length, and with it the amplitude.
    const double length = std::sqrt(m_cos * m_cos + m_sin * m_sin);
    m_cos /= length;
    m_sin /= length;
}

void SignalGenerator::renderTune(float* stereo, std::uint32_t frames, double sampleRate) noexcept
{
    const auto noteFrames = std::uint64_t(kNoteSeconds * sampleRate);
    const double edgeFrames = 0.01 * sampleRate;
    const double decay = std::exp(-5.0 / sampleRate);
    setStep(kTuneNotes[m_note], sampleRate);
    for (std::uint32_t i = 0; i < frames; ++i) {
        if (m_inNote >= noteFrames) {
            m_inNote = 0;
            m_note = (m_note + 1) % std::size(kTuneNotes);
            m_cos = 1;
            m_sin = 0;
            m_envelope = 1;
            setStep(kTuneNotes[m_note], sampleRate);
        }
        // A soft attack, an exponential decay and a short release make each note a gentle
        // pluck without clicks; the second harmonic (sin 2w = 2 sin w cos w) warms it.
        const double edges =
            std::min({1.0, double(m_inNote) / edgeFrames, double(noteFrames - m_inNote) / edgeFrames});
        const auto v = float(m_spec.amplitude * edges * m_envelope * (m_sin + 0.5 * m_sin * m_cos) / 1.25);
        stereo[2 * i] = v;
        stereo[2 * i + 1] = v;
        const double c = m_cos * m_stepCos - m_sin * m_stepSin;
        m_sin = m_sin * m_stepCos + m_cos * m_stepSin;
        m_cos = c;
        m_envelope *= decay;
        ++m_inNote;
    }
}

void SignalGenerator::render(float* stereo, std::uint32_t frames, double sampleRate) noexcept
{
    if (!isAudible() || sampleRate <= 0) {
        std::fill(stereo, stereo + 2 * std::size_t(frames), 0.0f);
        return;
    }
    switch (m_spec.type) {
    case SignalSpec::Type::Sine:
        renderSine(stereo, frames, sampleRate);
        break;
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
        renderTune(stereo, frames, sampleRate);
        break;
    case SignalSpec::Type::Silence:
        break;
    }
}

} // namespace sim
