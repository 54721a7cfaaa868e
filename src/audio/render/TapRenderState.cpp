// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/render/TapRenderState.h"

#include <algorithm>
#include <cassert>

// The relaxed-atomic sharing depends on these types being lock-free, so if they are not, the build
// fails here instead of letting the IO thread take a hidden lock.
static_assert(std::atomic<float>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<std::uint64_t>::is_always_lock_free);

// The scratch buffers hold min(cycleCapacity, scratchSpan) frames: a capacity of 16384 gives 1024
// frames, and a capacity of 256 gives 256. The trailing () zero-fills them.
TapRenderState::TapRenderState(std::int64_t cycleCapacity, float sampleRate)
    : spectrum(1024, sampleRate, 40), m_cycleCapacity(cycleCapacity),
      m_scratchFrames(std::min(cycleCapacity, scratchSpan)),
      m_scratchL(new float[std::size_t(m_scratchFrames)]()),
      m_scratchR(new float[std::size_t(m_scratchFrames)]())
{
    assert(cycleCapacity >= 0);
}

// For example, a stored peak of 0.8 with a decay of 0.5 returns 0.8 and leaves 0.4 for the next
// meter tick.
StereoLevel TapRenderState::takePeaks(float decay) noexcept
{
    const StereoLevel level{peakL.load(std::memory_order_relaxed), peakR.load(std::memory_order_relaxed)};
    peakL.store(level.left * decay, std::memory_order_relaxed);
    peakR.store(level.right * decay, std::memory_order_relaxed);
    return level;
}

// Setting isFadingIn makes the next cycle start its ramp from 0, whatever currentGain holds.
void TapRenderState::primeBeforeStart(float coefficient, float gain) noexcept
{
    rampCoefficient.store(coefficient, std::memory_order_relaxed);
    currentGain.store(0.0f, std::memory_order_relaxed);
    isFadingIn.store(true, std::memory_order_relaxed);
    targetGain.store(gain, std::memory_order_relaxed);
}

// Leaves currentGain and isFadingIn untouched, so the next cycle ramps on from whatever they hold.
void TapRenderState::primeToGoOn(float coefficient, float gain) noexcept
{
    rampCoefficient.store(coefficient, std::memory_order_relaxed);
    targetGain.store(gain, std::memory_order_relaxed);
}

void TapRenderState::clearPeaks() noexcept
{
    peakL.store(0.0f, std::memory_order_relaxed);
    peakR.store(0.0f, std::memory_order_relaxed);
}
