// SPDX-License-Identifier: GPL-3.0-or-later
// Runs on the IO thread: no allocation, no lock, no system call, no exception.
#include "StereoBiquadCascade.h"

#include <cmath>

namespace {

using Vec4 = float __attribute__((vector_size(16)));
constexpr int vectorCount = StereoBiquadCascade::sectionCount / 2;
// Below this a state value is inaudible (about −300 dB) and only a step away from denormals.
constexpr float denormalFloor = 1e-15f;

inline Vec4 load(const float* p) noexcept
{
    Vec4 v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
}

inline void store(float* p, Vec4 v) noexcept
{
    __builtin_memcpy(p, &v, sizeof v);
}

} // namespace

StereoBiquadCascade::StereoBiquadCascade() noexcept
{
    Sections identities;
    identities.fill(BiquadCoefficients::identity());
    setSections(identities);
    clearState();
}

void StereoBiquadCascade::setSections(const Sections& sections) noexcept
{
    for (int k = 0; k < sectionCount; ++k) {
        for (int channel = 0; channel < 2; ++channel) {
            const int lane = 2 * k + channel;
            m_b0[lane] = sections[std::size_t(k)].b0;
            m_b1[lane] = sections[std::size_t(k)].b1;
            m_b2[lane] = sections[std::size_t(k)].b2;
            m_a1[lane] = sections[std::size_t(k)].a1;
            m_a2[lane] = sections[std::size_t(k)].a2;
        }
    }
}

void StereoBiquadCascade::clearState() noexcept
{
    for (int lane = 0; lane < laneCount; ++lane)
        m_s1[lane] = m_s2[lane] = 0.0f;
}

void StereoBiquadCascade::flushDenormalState() noexcept
{
    for (int lane = 0; lane < laneCount; ++lane) {
        if (std::fabs(m_s1[lane]) < denormalFloor)
            m_s1[lane] = 0.0f;
        if (std::fabs(m_s2[lane]) < denormalFloor)
            m_s2[lane] = 0.0f;
    }
}

void StereoBiquadCascade::processReference(float* left, float* right, std::int64_t frames,
                                           float preamp) noexcept
{
    float* channels[2] = {left, right};
    for (int channel = 0; channel < 2; ++channel) {
        float* samples = channels[channel];
        for (std::int64_t i = 0; i < frames; ++i) {
            float x = samples[i] * preamp;
            for (int k = 0; k < sectionCount; ++k) {
                const int lane = 2 * k + channel;
                const float y = m_b0[lane] * x + m_s1[lane];
                m_s1[lane] = m_b1[lane] * x - m_a1[lane] * y + m_s2[lane];
                m_s2[lane] = m_b2[lane] * x - m_a2[lane] * y;
                x = y;
            }
            samples[i] = x;
        }
    }
}

// One pipeline step done lane by lane, for the steps at either end of a call where some
// sections have no sample to work on yet (or any more). Section k works on sample step − k.
void StereoBiquadCascade::edgeStep(float* left, float* right, std::int64_t frames, std::int64_t step,
                                   float preamp, float* outputs) noexcept
{
    // Highest section first, so each reads its predecessor's output of the previous step.
    for (int k = sectionCount - 1; k >= 0; --k) {
        const std::int64_t sample = step - k;
        if (sample < 0 || sample >= frames)
            continue;
        for (int channel = 0; channel < 2; ++channel) {
            const int lane = 2 * k + channel;
            const float x =
                k == 0 ? (channel == 0 ? left[sample] : right[sample]) * preamp : outputs[lane - 2];
            const float y = m_b0[lane] * x + m_s1[lane];
            m_s1[lane] = m_b1[lane] * x - m_a1[lane] * y + m_s2[lane];
            m_s2[lane] = m_b2[lane] * x - m_a2[lane] * y;
            outputs[lane] = y;
        }
        if (k == sectionCount - 1) {
            left[sample] = outputs[laneCount - 2];
            right[sample] = outputs[laneCount - 1];
        }
    }
}

void StereoBiquadCascade::process(float* left, float* right, std::int64_t frames, float preamp) noexcept
{
    if (frames <= 0)
        return;
    constexpr std::int64_t depth = sectionCount - 1;
    const std::int64_t lastStep = frames + depth; // one past the last step
    // Each lane's output of the previous step: the next section's input.
    alignas(16) float outputs[laneCount] = {};

    std::int64_t step = 0;
    for (; step < depth && step < lastStep; ++step)
        edgeStep(left, right, frames, step, preamp, outputs);

    if (step < frames) {
        Vec4 b0[vectorCount], b1[vectorCount], b2[vectorCount], a1[vectorCount], a2[vectorCount];
        Vec4 s1[vectorCount], s2[vectorCount], y[vectorCount];
        for (int j = 0; j < vectorCount; ++j) {
            b0[j] = load(m_b0 + 4 * j);
            b1[j] = load(m_b1 + 4 * j);
            b2[j] = load(m_b2 + 4 * j);
            a1[j] = load(m_a1 + 4 * j);
            a2[j] = load(m_a2 + 4 * j);
            s1[j] = load(m_s1 + 4 * j);
            s2[j] = load(m_s2 + 4 * j);
            y[j] = load(outputs + 4 * j);
        }
        const Vec4 gain{preamp, preamp, preamp, preamp};
        for (; step < frames; ++step) {
            // Vector j holds sections 2j and 2j + 1, left and right: its input is the previous
            // step's output of sections 2j − 1 and 2j.
            Vec4 x[vectorCount];
            const Vec4 input = Vec4{left[step], right[step], 0.0f, 0.0f} * gain;
            x[0] = __builtin_shufflevector(input, y[0], 0, 1, 4, 5);
            for (int j = 1; j < vectorCount; ++j)
                x[j] = __builtin_shufflevector(y[j - 1], y[j], 2, 3, 4, 5);
            for (int j = 0; j < vectorCount; ++j) {
                y[j] = b0[j] * x[j] + s1[j];
                s1[j] = b1[j] * x[j] - a1[j] * y[j] + s2[j];
                s2[j] = b2[j] * x[j] - a2[j] * y[j];
            }
            left[step - depth] = y[vectorCount - 1][2];
            right[step - depth] = y[vectorCount - 1][3];
        }
        for (int j = 0; j < vectorCount; ++j) {
            store(m_s1 + 4 * j, s1[j]);
            store(m_s2 + 4 * j, s2[j]);
            store(outputs + 4 * j, y[j]);
        }
    }

    for (; step < lastStep; ++step)
        edgeStep(left, right, frames, step, preamp, outputs);
}
