// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The text forms of audio values, the same everywhere they are shown.

#include <QString>

class Format {
public:
    Format() = delete;

    // "+6.0 dB", "0.0 dB", "-18.0 dB"; "−∞" (no unit) at −95 dB and below.
    static QString decibels(float gain);
    // As decibels, without the unit.
    static QString shortDecibels(float gain);
    // A fraction as a whole percentage, halves away from zero: 0.125 → "13%".
    static QString percent(float fraction);
    // "44.1 kHz", "48 kHz", "999 Hz".
    static QString sampleRate(double hertz);
    // An equaliser band's centre frequency: "32" … "500" below 1 kHz, then "1k", "2k", … ("2.5k"
    // for a fractional kilohertz value).
    static QString bandFrequency(float hertz);
};
