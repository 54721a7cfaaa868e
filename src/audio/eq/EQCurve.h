// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The equaliser's magnitude response as the editor draws it, on a logarithmic axis from 32 Hz
// (the lowest band) to 16 kHz (the highest).

#include "audio/eq/EQSettings.h"

#include <vector>

namespace EQCurve {

// The response in dB at `points` log-spaced frequencies from 32 Hz to 16 kHz. Only bands above
// 0.01 dB contribute; the preamp counts only while the equaliser is enabled, the bands' shapes
// always. A sample rate of 0 or below leaves just the preamp.
std::vector<float> response(const EQSettings& settings, float sampleRate, int points);

// 0 at 32 Hz, 1 at 16 kHz, logarithmic in between; not clamped outside.
float normalizedPosition(float frequency);

} // namespace EQCurve
