// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The live spectrum of one tap's input: 40 smoothed bars from 40 Hz to 16 kHz on a logarithmic
// axis, each 0…1 (−90 dB to 0 dB with a tilt of up to +8 dB toward the highest bar).
//
// push() runs on the tap's IO thread and only writes samples into a ring; snapshot() runs on the
// main thread. The ring slots and the write count are relaxed atomics: a snapshot taken while a
// cycle is being pushed may mix two cycles, which disturbs one frame of the display at most.
//
// Bin magnitudes are twice the magnitude of the discrete Fourier transform (the packed real FFT
// convention the levels were tuned for), so a full-scale sine centred on a bin peaks at about
// 1.633 after the 2 ÷ N scaling and saturates its bar.

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct kiss_fftr_state;

class SpectrumAnalyzer {
public:
    // `sampleRate` fixes the bars' bin ranges for the analyser's life; a rate of 0 or below is
    // taken as 48000 Hz.
    SpectrumAnalyzer(std::int64_t fftSize, float sampleRate, std::int64_t barCount);
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    std::int64_t fftSize() const { return m_fftSize; }
    std::int64_t barCount() const { return m_barCount; }
    float sampleRate() const { return m_sampleRate; }
    std::int64_t writeIndex() const { return m_writeIndex.load(std::memory_order_relaxed); }
    // Per bar, the bins it covers: lower included, upper excluded.
    const std::vector<std::pair<std::int64_t, std::int64_t>>& bandBounds() const { return m_bandBounds; }

    // IO thread: stores the mono mix (left + right) × 0.5 of n frames. Never allocates.
    void push(const float* left, const float* right, std::int64_t n) noexcept;

    // Main thread: the bar levels of the most recent fftSize samples, smoothed against the
    // previous snapshot (fast rise, slow fall).
    std::vector<float> snapshot();

private:
    std::int64_t m_fftSize;
    std::int64_t m_barCount;
    std::int64_t m_ringSize;
    float m_sampleRate;

    std::unique_ptr<std::atomic<float>[]> m_ring;
    std::atomic<std::int64_t> m_writeIndex{0};

    std::vector<float> m_window;
    std::vector<float> m_windowed;
    std::vector<float> m_magnitudes;
    std::vector<float> m_smoothedBars;
    std::vector<std::pair<std::int64_t, std::int64_t>> m_bandBounds;
    struct FftOutput;
    std::unique_ptr<FftOutput> m_fftOutput;
    kiss_fftr_state* m_fft = nullptr;
};
