// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One tap's ten-band equaliser. The main thread computes coefficients in update(); the tap's IO
// thread applies them in process(). process() and resetState() run on the IO thread.
//
// Hand-over of a coefficient set: a triple buffer. Three slots of ten sections; the main thread
// owns one (the pending set it writes), the IO thread owns one (the set it last took), and the
// third sits between them. update() fills its own slot completely and then swaps it with the
// middle one in a single atomic exchange that also raises the "swap requested" flag (release
// ordering publishes the slot's contents; acquire hands back whatever the IO thread released).
// process() tests the flag with an acquire load and, when it is up, exchanges its own slot for
// the middle one. Neither side ever touches a slot the other owns, so however quickly updates
// follow one another — also while a swap is still pending — the IO thread takes the latest
// complete set and never a torn one; an update never waits and is never dropped.
//
// The linear preamp, the enabled flag and the number of active bands are plain relaxed atomics
// that take effect at the IO thread's next look, without waiting for the swap.

#include "audio/dsp/StereoBiquadCascade.h"
#include "audio/eq/BiquadCoefficients.h"
#include "audio/eq/EQSettings.h"

#include <array>
#include <atomic>
#include <cstdint>

class EQProcessor {
public:
    static constexpr std::int64_t bandCount = StereoBiquadCascade::sectionCount;
    using Sections = StereoBiquadCascade::Sections;

    explicit EQProcessor(float sampleRate);
    EQProcessor(const EQProcessor&) = delete;
    EQProcessor& operator=(const EQProcessor&) = delete;

    // Main thread. The rate coefficients are computed for; changing it takes effect at the next
    // update (the tap's activation re-runs update(lastSettings()) after a rate change).
    float sampleRate() const { return m_sampleRate; }
    void setSampleRate(float sampleRate) { m_sampleRate = sampleRate; }
    const EQSettings& lastSettings() const { return m_lastSettings; }

    // Main thread: computes the pending set and the scalars and requests a swap. Gains and the
    // preamp are first brought within EQBands' ranges (lastSettings() keeps them as given). A band
    // whose gain is missing or below 0.01 dB in magnitude is an identity section and not counted
    // as active.
    void update(const EQSettings& settings);

    // Zeroes both channels' filter state: on the IO thread after a swap, or by the main thread
    // while no IO block is installed.
    void resetState() noexcept;

    // IO thread: takes a pending set if one was published (clearing the filter state), then
    // filters both channels in place: preamp, then all ten sections in band order.
    void process(float* left, float* right, std::int64_t frames) noexcept;

    // Reads for tests and the engine.
    float preampLinear() const { return m_preampLinear.load(std::memory_order_relaxed); }
    bool isEnabled() const { return m_isEnabled.load(std::memory_order_relaxed); }
    std::int64_t activeBandCount() const { return m_activeBandCount.load(std::memory_order_relaxed); }
    bool isSwapRequested() const
    {
        return (m_handOver.load(std::memory_order_acquire) & swapRequestedBit) != 0;
    }
    // The pending set the main thread wrote last.
    const Sections& pendingSections() const { return m_slots[std::size_t(m_lastPublishedSlot)]; }

private:
    static constexpr int swapRequestedBit = 4;
    static constexpr int slotMask = 3;

    float m_sampleRate;
    EQSettings m_lastSettings;

    std::array<Sections, 3> m_slots;
    std::atomic<int> m_handOver; // the middle slot's index, plus swapRequestedBit
    int m_writeSlot;             // main thread
    int m_lastPublishedSlot;     // main thread
    int m_readSlot;              // IO thread

    std::atomic<float> m_preampLinear{1.0f};
    std::atomic<bool> m_isEnabled{true};
    std::atomic<std::int64_t> m_activeBandCount{0};

    StereoBiquadCascade m_cascade; // the active set and the filter state: IO thread
};
