// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What one tap's IO thread shares with the main thread, plus the IO thread's own working memory.
//
// Every shared field is a single lock-free atomic scalar, read and written whole with relaxed
// ordering; nothing here is a lock, and no field publishes another, so no stronger order is
// needed. The main thread writes only through the methods below, grouped by when it may call
// them; the IO cycle (TapRenderer) writes the fields directly. Who writes what:
//  - main thread, any time: targetGain, isMuted, spectrumEnabled; it decays the peaks (a decay
//    that coincides with a cycle may be lost, which only delays it by one meter tick) and clears
//    sawAudio.
//  - main thread, only while no IO block is installed: currentGain, rampCoefficient, isFadingIn,
//    and zeroing the peaks.
//  - IO thread: currentGain, the peaks, sawAudio, renderedFrames, lastRenderHostTime; it lowers
//    isFadingIn. The scratch buffers are the IO thread's alone.

#include "audio/dsp/SpectrumAnalyzer.h"
#include "audio/render/StereoLevel.h"

#include <atomic>
#include <cstdint>
#include <memory>

class TapRenderState {
public:
    // The most frames a cycle renders; a longer buffer's further frames are left as they are.
    static constexpr std::int64_t defaultCycleCapacity = 16384;
    // A cycle that cannot render in the buffers it is given goes through the scratch buffers this
    // many frames at a time. Their pages are all written here, on the main thread, so that the IO
    // thread never faults one in; kept small, because a pass that starts several taps pays for
    // every fresh page (dearly inside a virtual machine), while a longer span gains nothing.
    static constexpr std::int64_t scratchSpan = 1024;

    // Renders up to `cycleCapacity` frames a cycle, with zeroed scratch buffers of
    // min(cycleCapacity, scratchSpan) frames per channel; a spectrum analyser of 1024 points and
    // 40 bars at `sampleRate`. A negative capacity is a caller error. Also settles the developer
    // trace's choices, so the IO thread never makes them.
    TapRenderState(std::int64_t cycleCapacity, float sampleRate);
    TapRenderState(const TapRenderState&) = delete;
    TapRenderState& operator=(const TapRenderState&) = delete;

    // Main thread, any time (relaxed: each value stands alone, and the IO cycle reads it afresh
    // every cycle).
    void setTargetGain(float gain) noexcept { targetGain.store(gain, std::memory_order_relaxed); }
    void setMuted(bool muted) noexcept { isMuted.store(muted, std::memory_order_relaxed); }
    void setSpectrumEnabled(bool enabled) noexcept
    {
        spectrumEnabled.store(enabled, std::memory_order_relaxed);
    }
    // The peaks since the last meter tick, left decayed by `decay` for the next one.
    StereoLevel takePeaks(float decay) noexcept;
    // Whether some cycle's input (the tapped audio, before gain and equaliser) carried audio since
    // the last clearSawAudio().
    bool sawAudioSinceCleared() const noexcept { return sawAudio.load(std::memory_order_relaxed); }
    void clearSawAudio() noexcept { sawAudio.store(false, std::memory_order_relaxed); }
    std::uint64_t framesRendered() const noexcept { return renderedFrames.load(std::memory_order_relaxed); }

    // Main thread, only while no IO block is installed (before a start, after a stop), when the
    // IO thread's own fields are ours: the next cycle fades in from silence towards `targetGain`,
    // covering `rampCoefficient` of the remaining distance per frame.
    void primeBeforeStart(float rampCoefficient, float targetGain) noexcept;
    // The same, for a path that takes over from one that just stopped and plays on what it
    // played: the next cycle goes on from the gain the last one reached (or from where a fade
    // that had not begun would have started).
    void primeToGoOn(float rampCoefficient, float targetGain) noexcept;
    void clearPeaks() noexcept;

    std::atomic<float> targetGain{1.0f};
    std::atomic<float> currentGain{1.0f};
    // Fraction of the remaining distance to the target covered per frame.
    std::atomic<float> rampCoefficient{0.01f};
    std::atomic<bool> isMuted{false};
    // The next cycle starts its ramp from 0.
    std::atomic<bool> isFadingIn{true};
    std::atomic<float> peakL{0.0f};
    std::atomic<float> peakR{0.0f};
    std::atomic<bool> spectrumEnabled{false};
    std::atomic<std::uint64_t> renderedFrames{0};
    // Some cycle's input had a peak above 0.00001 since the main thread last cleared it.
    std::atomic<bool> sawAudio{false};
    // coreaudio::AudioGetCurrentHostTime() at the end of the last rendered cycle.
    std::atomic<std::uint64_t> lastRenderHostTime{0};

    std::int64_t cycleCapacity() const { return m_cycleCapacity; }
    std::int64_t scratchFrames() const { return m_scratchFrames; }
    float* scratchL() { return m_scratchL.get(); }
    float* scratchR() { return m_scratchR.get(); }

    SpectrumAnalyzer spectrum;

private:
    std::int64_t m_cycleCapacity;
    std::int64_t m_scratchFrames;
    std::unique_ptr<float[]> m_scratchL;
    std::unique_ptr<float[]> m_scratchR;
};
