// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One second-order section, normalised so that a0 = 1:
//     y[n] = b0·x[n] + b1·x[n−1] + b2·x[n−2] − a1·y[n−1] − a2·y[n−2]
// Every equaliser band is a peaking section with a fixed Q of 1.41; the processor and the
// response curve build theirs through the same function so the drawn curve is what plays.

struct BiquadCoefficients {
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;

    // b0 = 1, everything else 0: the section passes its input through.
    static constexpr BiquadCoefficients identity() { return {}; }

    // A peaking section of `gainDB` at `centreHz` for `sampleRate`, in 32-bit arithmetic. The
    // centre is kept between 10 Hz and 49 % of the rate; a rate of 0 or below gives the identity.
    // The lowest bands come out with a1 close to −2 and are used as computed.
    static BiquadCoefficients peaking(float gainDB, float centreHz, float sampleRate);

    friend bool operator==(const BiquadCoefficients&, const BiquadCoefficients&) = default;
};
