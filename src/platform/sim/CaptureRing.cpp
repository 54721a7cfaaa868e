// SPDX-License-Identifier: GPL-3.0-or-later
#include "CaptureRing.h"

#include <algorithm>

namespace sim {

namespace {

constexpr double captureSeconds = 4.0;
constexpr double maxCaptureSamples = double(1 << 24);

} // namespace

// At 48000 Hz in stereo: min(4 × 48000, 2^24 / 2) = 192000 frames. A channel count of 0 divides by
// 1.
std::uint32_t CaptureRing::framesFor(double sampleRate, std::uint32_t channels)
{
    const double frames = std::min(captureSeconds * sampleRate, maxCaptureSamples / std::max(channels, 1u));
    return frames > 0 ? std::uint32_t(frames) : 0; // NaN and negative rates hold nothing
}

// The capacity in samples is frames × channels, zero-filled, and the ring starts empty.
void CaptureRing::reset(std::uint32_t capacityFrames, std::uint32_t channels)
{
    m_channels = channels;
    m_samples.assign(std::size_t(capacityFrames) * channels, 0.0f);
    clear();
}

void CaptureRing::clear()
{
    m_write = 0;
    m_filled = 0;
}

// Stores frames × channels samples. When that is more than the ring holds, only the newest
// capacity samples are kept, by skipping the oldest ones in the input.
void CaptureRing::push(const float* interleaved, std::uint32_t frames) noexcept
{
    const std::size_t capacity = m_samples.size();
    if (capacity == 0)
        return;
    std::size_t count = std::size_t(frames) * m_channels;
    if (count > capacity) {
        interleaved += count - capacity;
        count = capacity;
    }
    // The copy splits at the end of storage. With capacity 8, m_write 6 and 4 samples, two go to 6
    // and 7, two to 0 and 1, and m_write becomes 2.
    const std::size_t first = std::min(count, capacity - m_write);
    std::copy_n(interleaved, first, m_samples.begin() + std::ptrdiff_t(m_write));
    std::copy_n(interleaved + first, count - first, m_samples.begin());
    m_write = (m_write + count) % capacity;
    m_filled = std::min(capacity, m_filled + count);
}

std::vector<float> CaptureRing::snapshot() const
{
    std::vector<float> out;
    out.reserve(m_filled);
    const std::size_t capacity = m_samples.size();
    // Index of the oldest sample held. The max keeps the modulo off zero for an empty ring, where
    // the loop then runs no times.
    const std::size_t start = (m_write + capacity - m_filled) % std::max<std::size_t>(capacity, 1);
    for (std::size_t i = 0; i < m_filled; ++i)
        out.push_back(m_samples[(start + i) % capacity]);
    return out;
}

} // namespace sim
