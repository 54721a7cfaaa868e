// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/EQPresetLibrary.h"

namespace EQPresetLibrary {

namespace {

// Wraps Latin-1 literals in QStrings and always sets the localization key, so every built-in
// preset carries one.
EQPreset preset(const char* name, const char* key, std::vector<float> gains, float preampDB)
{
    return EQPreset{QString::fromLatin1(name), QString::fromLatin1(key), std::move(gains), preampDB};
}

} // namespace

// Builds the table once, on the first call, as a function-local static, which C++ initialises once
// even under concurrent first calls. Each preset has one gain per listed band, in that band order.
// A preset that raises no band has a 0 dB preamp, and every preset that raises a band has a
// negative one. For example, Bass Boost peaks at +6.5 dB at 32 Hz with a -4 dB preamp.
const std::vector<EQPreset>& builtIn()
{
    // Gains for 32, 64, 125, 250, 500 Hz, 1, 2, 4, 8, 16 kHz.
    static const std::vector<EQPreset> presets{
        preset("Flat", "preset.flat", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0),
        preset("Bass Boost", "preset.bassBoost", {6.5f, 5.5f, 4, 2, 0, 0, 0, 0, 0, 0}, -4),
        preset("Bass Cut", "preset.bassCut", {-6, -5, -3.5f, -1.5f, 0, 0, 0, 0, 0, 0}, 0),
        preset("Treble Boost", "preset.trebleBoost", {0, 0, 0, 0, 0, 1, 2.5f, 4, 5.5f, 6.5f}, -3),
        preset("Vocal Clarity", "preset.vocalClarity", {-3, -2, -1, 0, 2.5f, 3.5f, 3, 1.5f, 0, -1}, -3),
        preset("Podcast", "preset.podcast", {-6, -4.5f, -1.5f, 2.5f, 4, 3.5f, 2, 0.5f, -1, -3}, -4),
        preset("Rock", "preset.rock", {4.5f, 3.5f, 1.5f, -1, -2, 0.5f, 2.5f, 3.5f, 4, 4.5f}, -4),
        preset("Pop", "preset.pop", {-1.5f, 0, 2, 3.5f, 3, 1, -0.5f, -1, 0.5f, 1.5f}, -3),
        preset("Jazz", "preset.jazz", {3.5f, 2.5f, 1, 2, -1.5f, -1.5f, 0, 1.5f, 3, 3.5f}, -3),
        preset("Classical", "preset.classical", {3, 2, 0.5f, 0, 0.5f, 0.5f, -0.5f, 1, 2.5f, 3.5f}, -2.5f),
        preset("Electronic", "preset.electronic", {5.5f, 4.5f, 2, 0, -1.5f, 1, 0.5f, 1.5f, 3.5f, 4.5f}, -4),
        preset("Hip-Hop", "preset.hipHop", {6, 5, 2.5f, 0.5f, -1, -0.5f, 1.5f, 2, 2.5f, 2}, -4),
        preset("Loudness", "preset.loudness", {5, 4, 2, 0, -1, -1.5f, -0.5f, 1, 2.5f, 3.5f}, -4),
        preset("Late Night", "preset.lateNight", {-2, -1, 0, 1, 2, 2.5f, 2, 1, -1, -4}, -3),
        preset("Headphones", "preset.headphones", {2.5f, 1.5f, 0, -1, 0.5f, 1, 1.5f, 1, -0.5f, -1.5f}, -2),
        preset("Small Speakers", "preset.smallSpeakers", {-4, -2.5f, 1, 3, 3.5f, 2.5f, 1, -1, -2.5f, -3.5f},
               -2),
    };
    // The static outlives every caller, so references and pointers into it stay valid for the life
    // of the program.
    return presets;
}

} // namespace EQPresetLibrary
