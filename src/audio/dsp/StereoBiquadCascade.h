// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs on the IO thread: the ten peaking sections of the equaliser applied to a stereo pair, in
// transposed direct form II, sample by sample in 32-bit floats. Nothing here allocates, locks or
// throws.
//
// Two kernels compute the same thing:
//  - processReference: the plain form, one channel after the other, each sample through all ten
//    sections in band order. It is the yardstick the fast kernel is tested and measured against.
//  - process: the sections run as a pipeline. Each step of the loop moves every sample in flight
//    one section further, so section k works on sample t − k while section 0 takes sample t.
//    The twenty (section, channel) lanes then run side by side in vectors instead of waiting on
//    one another: five four-wide vectors, or, where the processor has AVX2, three eight-wide ones
//    (padded with two pass-through sections whose output is their input, bit for bit). Each lane
//    does exactly the arithmetic the reference does, in the same order, so the two kernels agree
//    to the bit wherever the compiler fuses no multiply-add. The pipeline is filled and drained
//    inside every call, so no sample is held back between cycles and the state after a call is the
//    state the reference leaves.

#include "audio/eq/BiquadCoefficients.h"

#include <array>
#include <cstdint>

class StereoBiquadCascade {
public:
    static constexpr int sectionCount = 10;
    using Sections = std::array<BiquadCoefficients, sectionCount>;

    StereoBiquadCascade() noexcept;

    // Loads a new coefficient set; the filter state is left as it is.
    void setSections(const Sections& sections) noexcept;
    void clearState() noexcept;
    // State values too small to hear are set to 0, so a fading tail never falls into the slow
    // denormal range and never sustains a limit cycle there.
    void flushDenormalState() noexcept;

    // Filters both channels in place; each input sample is first multiplied by `preamp`.
    void process(float* left, float* right, std::int64_t frames, float preamp) noexcept;
    void processReference(float* left, float* right, std::int64_t frames, float preamp) noexcept;

    // The two vector widths process() picks between, open so each can be held against the
    // reference; the eight-wide one needs hasEightWideVectors().
    void processFourWide(float* left, float* right, std::int64_t frames, float preamp) noexcept;
    void processEightWide(float* left, float* right, std::int64_t frames, float preamp) noexcept;
    static bool hasEightWideVectors() noexcept;
    // Probes the processor now, on the calling thread, so that the first cycle on an IO thread
    // never waits on the probe's one-time initialisation.
    static void settleVectorWidth() noexcept { (void)hasEightWideVectors(); }

private:
    // Lane 2·k + channel; room for the eight-wide pipeline's two pass-through sections.
    static constexpr int laneCapacity = 24;

    template <int Width>
    void runPipeline(float* left, float* right, std::int64_t frames, float preamp) noexcept;
    void edgeStep(int pipelineSections, float* left, float* right, std::int64_t frames, std::int64_t step,
                  float preamp, float* outputs) noexcept;

    alignas(16) float m_b0[laneCapacity];
    alignas(16) float m_b1[laneCapacity];
    alignas(16) float m_b2[laneCapacity];
    alignas(16) float m_a1[laneCapacity];
    alignas(16) float m_a2[laneCapacity];
    alignas(16) float m_s1[laneCapacity];
    alignas(16) float m_s2[laneCapacity];
};
