// SPDX-License-Identifier: GPL-3.0-or-later
// Runs on the IO thread: no allocation, no lock, no system call, no exception.
#include "audio/dsp/StereoBiquadCascade.h"

#include <cmath>

namespace {

using Vec4 = float __attribute__((vector_size(16)));
using Vec8 = float __attribute__((vector_size(32)));
template <int Width> struct VectorOf;
template <> struct VectorOf<4> {
    using type = Vec4;
};
template <> struct VectorOf<8> {
    using type = Vec8;
};

// Below this a state value is inaudible (about −300 dB) and only a step away from denormals.
constexpr float denormalFloor = 1e-15f;

// Vectors travel by reference: an eight-wide vector passed by value outside an AVX2 function
// would change the calling convention.
template <typename V> [[gnu::always_inline]] inline void load(V& v, const float* p) noexcept
{
    __builtin_memcpy(&v, p, sizeof v);
}

template <typename V> [[gnu::always_inline]] inline void store(float* p, const V& v) noexcept
{
    __builtin_memcpy(p, &v, sizeof v);
}

// The input of vector j: the previous step's outputs shifted up by one section (two lanes), the
// lowest two lanes coming from the vector below.
template <int Width, typename V>
[[gnu::always_inline]] inline void shiftedInput(V& x, const V& below, const V& own) noexcept
{
    if constexpr (Width == 4)
        x = __builtin_shufflevector(below, own, 2, 3, 4, 5);
    else
        x = __builtin_shufflevector(below, own, 6, 7, 8, 9, 10, 11, 12, 13);
}

// The input of vector 0: the new frame in its two lowest lanes, then the outputs of its own
// lower section. Built in registers; writing single lanes would go through memory.
template <int Width, typename V>
[[gnu::always_inline]] inline void firstInput(V& x, const V& frame, const V& own) noexcept
{
    if constexpr (Width == 4)
        x = __builtin_shufflevector(frame, own, 0, 1, 4, 5);
    else
        x = __builtin_shufflevector(frame, own, 0, 1, 8, 9, 10, 11, 12, 13);
}

} // namespace

bool StereoBiquadCascade::hasEightWideVectors() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool supported = __builtin_cpu_supports("avx2");
    return supported;
#else
    return false;
#endif
}

StereoBiquadCascade::StereoBiquadCascade() noexcept
{
    Sections identities;
    identities.fill(BiquadCoefficients::identity());
    // The padding sections beyond the tenth stay pass-through for good.
    for (int lane = 0; lane < laneCapacity; ++lane) {
        m_b0[lane] = 1.0f;
        m_b1[lane] = m_b2[lane] = m_a1[lane] = m_a2[lane] = 0.0f;
    }
    setSections(identities);
    clearState();
    settleVectorWidth();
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
    for (int lane = 0; lane < laneCapacity; ++lane)
        m_s1[lane] = m_s2[lane] = 0.0f;
}

void StereoBiquadCascade::flushDenormalState() noexcept
{
    for (int lane = 0; lane < laneCapacity; ++lane) {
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
void StereoBiquadCascade::edgeStep(int pipelineSections, float* left, float* right, std::int64_t frames,
                                   std::int64_t step, float preamp, float* outputs) noexcept
{
    // Highest section first, so each reads its predecessor's output of the previous step.
    for (int k = pipelineSections - 1; k >= 0; --k) {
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
        if (k == pipelineSections - 1) {
            left[sample] = outputs[2 * k];
            right[sample] = outputs[2 * k + 1];
        }
    }
}

template <int Width>
[[gnu::always_inline]] inline void
StereoBiquadCascade::runPipeline(float* left, float* right, std::int64_t frames, float preamp) noexcept
{
    using V = typename VectorOf<Width>::type;
    constexpr int vectorCount = (2 * sectionCount + Width - 1) / Width;
    constexpr int pipelineSections = vectorCount * Width / 2;
    constexpr std::int64_t depth = pipelineSections - 1;
    static_assert(2 * pipelineSections <= laneCapacity);
    if (frames <= 0)
        return;
    const std::int64_t lastStep = frames + depth; // one past the last step
    // Each lane's output of the previous step: the next section's input.
    alignas(32) float outputs[laneCapacity] = {};

    std::int64_t step = 0;
    for (; step < depth && step < lastStep; ++step)
        edgeStep(pipelineSections, left, right, frames, step, preamp, outputs);

    if (step < frames) {
        V b0[vectorCount], b1[vectorCount], b2[vectorCount], a1[vectorCount], a2[vectorCount];
        V s1[vectorCount], s2[vectorCount], y[vectorCount];
#pragma GCC unroll 8
        for (int j = 0; j < vectorCount; ++j) {
            load(b0[j], m_b0 + Width * j);
            load(b1[j], m_b1 + Width * j);
            load(b2[j], m_b2 + Width * j);
            load(a1[j], m_a1 + Width * j);
            load(a2[j], m_a2 + Width * j);
            load(s1[j], m_s1 + Width * j);
            load(s2[j], m_s2 + Width * j);
            load(y[j], outputs + Width * j);
        }
        for (; step < frames; ++step) {
            V x[vectorCount];
            V frame{};
            frame[0] = left[step] * preamp;
            frame[1] = right[step] * preamp;
            firstInput<Width>(x[0], frame, y[0]);
#pragma GCC unroll 8
            for (int j = 1; j < vectorCount; ++j)
                shiftedInput<Width>(x[j], y[j - 1], y[j]);
#pragma GCC unroll 8
            for (int j = 0; j < vectorCount; ++j) {
                y[j] = b0[j] * x[j] + s1[j];
                s1[j] = b1[j] * x[j] - a1[j] * y[j] + s2[j];
                s2[j] = b2[j] * x[j] - a2[j] * y[j];
            }
            left[step - depth] = y[vectorCount - 1][Width - 2];
            right[step - depth] = y[vectorCount - 1][Width - 1];
        }
#pragma GCC unroll 8
        for (int j = 0; j < vectorCount; ++j) {
            store(m_s1 + Width * j, s1[j]);
            store(m_s2 + Width * j, s2[j]);
            store(outputs + Width * j, y[j]);
        }
    }

    for (; step < lastStep; ++step)
        edgeStep(pipelineSections, left, right, frames, step, preamp, outputs);
}

void StereoBiquadCascade::processFourWide(float* left, float* right, std::int64_t frames,
                                          float preamp) noexcept
{
    runPipeline<4>(left, right, frames, preamp);
}

#if defined(__x86_64__) || defined(__i386__)
// No "fma" here on purpose: a fused multiply-add would round differently from the reference.
[[gnu::target("avx2")]]
#endif
void StereoBiquadCascade::processEightWide(float* left, float* right, std::int64_t frames, float preamp) noexcept
{
    runPipeline<8>(left, right, frames, preamp);
}

void StereoBiquadCascade::process(float* left, float* right, std::int64_t frames, float preamp) noexcept
{
    if (hasEightWideVectors())
        processEightWide(left, right, frames, preamp);
    else
        processFourWide(left, right, frames, preamp);
}
