// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The most recent audio of one simulated device, interleaved, for tests to inspect. Allocated
// when the device's format is set; push() never allocates.

#include <cstdint>
#include <vector>

namespace sim {

class CaptureRing {
public:
    // The frames a device's capture holds: its most recent four seconds, but however a device was
    // made (a scenario is bounded, a device added in code need not be) never more than 2^24
    // samples (64 MiB). None for a rate that is not a number or not above zero.
    static std::uint32_t framesFor(double sampleRate, std::uint32_t channels);

    void reset(std::uint32_t capacityFrames, std::uint32_t channels);
    void clear();
    void push(const float* interleaved, std::uint32_t frames) noexcept;
    // Everything held, oldest first.
    std::vector<float> snapshot() const;
    std::uint32_t channels() const { return m_channels; }

private:
    std::vector<float> m_samples;
    std::uint32_t m_channels = 0;
    std::size_t m_write = 0;  // next sample index
    std::size_t m_filled = 0; // samples held
};

} // namespace sim
