// SPDX-License-Identifier: GPL-3.0-or-later
// push() runs on the IO thread: it only writes into the preallocated ring.
#include "audio/dsp/SpectrumAnalyzer.h"

#include "audio/dsp/VectorOps.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cassert>
#include <cmath>

// push() runs on the IO thread and must not lock, so each ring slot's atomic store has to be
// lock-free on this platform.
static_assert(std::atomic<float>::is_always_lock_free);

// Holds the fftSize ÷ 2 + 1 complex bins kiss_fftr writes, so the header needs no kiss_fft types
// beyond the forward-declared state.
struct SpectrumAnalyzer::FftOutput {
    std::vector<kiss_fft_cpx> bins;
};

SpectrumAnalyzer::SpectrumAnalyzer(std::int64_t fftSize, float sampleRate, std::int64_t barCount)
    : m_fftSize(fftSize), m_barCount(barCount), m_ringSize(4 * fftSize),
      m_sampleRate(sampleRate > 0.0f ? sampleRate : 48000.0f),
      m_ring(new std::atomic<float>[std::size_t(m_ringSize)]), m_window(std::size_t(fftSize)),
      m_windowed(std::size_t(fftSize)), m_magnitudes(std::size_t(fftSize / 2)),
      m_smoothedBars(std::size_t(barCount), 0.0f), m_fftOutput(std::make_unique<FftOutput>())
{
    // The ring is 4 × fftSize long, so a power-of-two fftSize makes the ring a power of two and
    // lets push() and snapshot() wrap with a mask: fftSize 1024 gives ring 4096, mask 4095.
    assert(fftSize >= 4 && (fftSize & (fftSize - 1)) == 0 && barCount >= 0);
    for (std::int64_t i = 0; i < m_ringSize; ++i)
        m_ring[std::size_t(i)].store(0.0f, std::memory_order_relaxed);

    // Hann window normalised to unit mean square (peak about 1.633).
    for (std::int64_t i = 0; i < fftSize; ++i)
        m_window[std::size_t(i)] =
            0.8165f * (1.0f - std::cos(2.0f * float(M_PI) * float(i) / float(fftSize)));

    m_fft = kiss_fftr_alloc(int(fftSize), 0, nullptr, nullptr);
    m_fftOutput->bins.resize(std::size_t(fftSize / 2 + 1));

    // Bars from 40 Hz to 16 kHz, log-spaced; bin 0 (DC) is never used.
    const float binWidth = m_sampleRate / float(fftSize);
    // The highest usable index, because m_magnitudes holds only fftSize ÷ 2 entries and so leaves
    // out the Nyquist bin.
    const std::int64_t topBin = fftSize / 2 - 1;
    m_bandBounds.reserve(std::size_t(barCount));
    for (std::int64_t bar = 0; bar < barCount; ++bar) {
        const auto edge = [&](std::int64_t index) {
            // Edge index is at 40 Hz and edge barCount at 40 × 400 = 16000 Hz, converted to a
            // truncated bin. At 48000 Hz with fftSize 4096 the bin width is about 11.72 Hz, so
            // edge(0) = 3.
            return std::int64_t(40.0f * std::pow(400.0f, float(index) / float(barCount)) / binWidth);
        };
        std::int64_t lower = std::min(topBin, edge(bar));
        if (lower < 2)
            lower = 1;
        // Low bars can be narrower than a bin, so upper is forced past lower and every bar reads
        // at least one bin; neighbouring bars may then share a bin.
        const std::int64_t upper = std::max(lower + 1, std::min(topBin, edge(bar + 1)));
        m_bandBounds.emplace_back(lower, upper);
    }
}

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    kiss_fftr_free(m_fft);
}

void SpectrumAnalyzer::push(const float* left, const float* right, std::int64_t n) noexcept
{
    const std::int64_t start = m_writeIndex.load(std::memory_order_relaxed);
    const std::int64_t mask = m_ringSize - 1;
    for (std::int64_t i = 0; i < n; ++i)
        m_ring[std::size_t((start + i) & mask)].store((left[i] + right[i]) * 0.5f, std::memory_order_relaxed);
    // The count is never wrapped; readers mask it, so it only needs to grow.
    m_writeIndex.store(start + n, std::memory_order_relaxed);
}

std::vector<float> SpectrumAnalyzer::snapshot()
{
    // Before fftSize samples have arrived, end − fftSize is negative and the mask wraps it onto
    // the ring's zeroed tail, so early snapshots read silence.
    const std::int64_t end = m_writeIndex.load(std::memory_order_relaxed);
    const std::int64_t mask = m_ringSize - 1;
    for (std::int64_t i = 0; i < m_fftSize; ++i)
        m_windowed[std::size_t(i)] =
            m_ring[std::size_t((end - m_fftSize + i) & mask)].load(std::memory_order_relaxed);
    VectorOps::multiply(m_windowed.data(), m_window.data(), m_windowed.data(), m_fftSize);

    kiss_fftr(m_fft, m_windowed.data(), m_fftOutput->bins.data());
    for (std::size_t k = 0; k < m_magnitudes.size(); ++k) {
        const kiss_fft_cpx& bin = m_fftOutput->bins[k];
        m_magnitudes[k] = 2.0f * std::hypot(bin.r, bin.i);
    }

    std::vector<float> bars(static_cast<std::size_t>(m_barCount));
    const float binScale = 2.0f / float(m_fftSize);
    for (std::int64_t bar = 0; bar < m_barCount; ++bar) {
        const auto [lower, upper] = m_bandBounds[std::size_t(bar)];
        float peak = 0.0f;
        for (std::int64_t k = lower; k < upper; ++k)
            peak = std::max(peak, m_magnitudes[std::size_t(k)] * binScale);
        // The floor keeps log10 finite: silence maps to −180 dB, which the clamp turns into 0.
        const float p = std::max(peak, 1e-9f);
        const float tilt = 8.0f * float(bar) / float(m_barCount);
        // The range −90 dB to 0 dB maps onto 0 to 1. With 40 bars, bar 20 gains 4 dB. A peak of
        // 0.01 (−40 dB) in bar 0 gives 50 ÷ 90 ≈ 0.556.
        const float level = std::clamp((20.0f * std::log10(p) + 90.0f + tilt) / 90.0f, 0.0f, 1.0f);
        float& smoothed = m_smoothedBars[std::size_t(bar)];
        // A rise closes 55 % of the gap and a fall keeps 82 %. Smoothed 0.2 toward level 0.6
        // becomes 0.42; smoothed 0.6 toward level 0 becomes 0.492.
        smoothed =
            level > smoothed ? smoothed + (level - smoothed) * 0.55f : smoothed * 0.82f + level * 0.18f;
        bars[std::size_t(bar)] = smoothed;
    }
    return bars;
}
