// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Measures recorded test tones: a sine's amplitude over a stretch of samples (a single-bin DFT,
// exact over whole cycles), a recording's levels window by window, and its dropouts.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace pwtest {

inline constexpr int kToneRate = 48000;
// 20 ms: whole cycles of every tone the tests play (multiples of 50 Hz).
inline constexpr std::size_t kLevelWindow = kToneRate / 50;

// The amplitude of the sine at `frequency` in `count` samples from `first`.
template <typename Iterator> double toneAmplitude(Iterator first, std::size_t count, double frequency)
{
    double re = 0, im = 0;
    for (std::size_t i = 0; i < count; ++i, ++first) {
        const double phase = 2 * M_PI * frequency * double(i) / kToneRate;
        re += *first * std::cos(phase);
        im += *first * std::sin(phase);
    }
    return count == 0 ? 0 : 2 * std::sqrt(re * re + im * im) / double(count);
}

// The tone's amplitude in each whole 20 ms window of the recording.
inline std::vector<double> toneLevels(const std::vector<float>& samples, double frequency)
{
    std::vector<double> levels;
    for (std::size_t start = 0; start + kLevelWindow <= samples.size(); start += kLevelWindow)
        levels.push_back(toneAmplitude(samples.begin() + std::ptrdiff_t(start), kLevelWindow, frequency));
    return levels;
}

inline double loudest(const std::vector<double>& levels)
{
    return levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
}

// The longest run of consecutive windows below `floor`, in windows.
inline std::size_t longestRunBelow(const std::vector<double>& levels, double floor)
{
    std::size_t longest = 0, run = 0;
    for (double level : levels) {
        run = level < floor ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The longest run of digital silence, in samples: a tone never stays this close to zero for more
// than a sample or two, so any longer run is a dropout.
inline std::size_t longestSilence(const std::vector<float>& samples)
{
    std::size_t longest = 0, run = 0;
    for (float sample : samples) {
        run = std::abs(sample) < 1e-4f ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

} // namespace pwtest
