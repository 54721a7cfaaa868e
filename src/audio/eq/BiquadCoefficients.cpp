// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/BiquadCoefficients.h"

#include <algorithm>
#include <cmath>

BiquadCoefficients BiquadCoefficients::peaking(float gainDB, float centreHz, float sampleRate)
{
    // The negated test also rejects NaN, not only zero and negative rates.
    if (!(sampleRate > 0.0f))
        return identity();
    const float A = std::pow(10.0f, gainDB / 40.0f);
    // For example, 20 Hz at 44100 Hz stays 20, while 30000 Hz is lowered to 21609 Hz.
    const float f = std::min(0.49f * sampleRate, std::max(10.0f, centreHz));
    const float w0 = f * 6.283185f / sampleRate;
    // sin(w0) / (2·Q) with Q = 1.41.
    const float alpha = std::sin(w0) / 2.82f;
    const float a0 = 1.0f + alpha / A;
    // Guards the divisions below against a zero denominator.
    if (a0 == 0.0f)
        return identity();
    // b1 and a1 share one value, since both are −2·cos(w0)/a0.
    const float cosTerm = -2.0f * std::cos(w0) / a0;
    return BiquadCoefficients{(1.0f + alpha * A) / a0, cosTerm, (1.0f - alpha * A) / a0, cosTerm,
                              (1.0f - alpha / A) / a0};
}
