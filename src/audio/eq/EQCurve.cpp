// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/EQCurve.h"

#include "audio/eq/BiquadCoefficients.h"
#include "audio/eq/EQBands.h"

#include <cmath>
#include <complex>

namespace EQCurve {

namespace {

constexpr float lowestHz = 32.0f;
constexpr float highestHz = 16000.0f;

double sectionGainDB(const BiquadCoefficients& c, double omega)
{
    // Evaluates the section on the unit circle; the 1e-9 terms keep log10 finite when a magnitude
    // is zero.
    const std::complex<double> z1 = std::polar(1.0, -omega);
    const std::complex<double> z2 = std::polar(1.0, -2.0 * omega);
    const std::complex<double> numerator = double(c.b0) + double(c.b1) * z1 + double(c.b2) * z2;
    const std::complex<double> denominator = 1.0 + double(c.a1) * z1 + double(c.a2) * z2;
    return 20.0 * std::log10((std::abs(numerator) + 1e-9) / (std::abs(denominator) + 1e-9));
}

} // namespace

std::vector<float> response(const EQSettings& settings, float sampleRate, int points)
{
    if (points <= 0)
        return {};
    std::vector<BiquadCoefficients> sections;
    if (sampleRate > 0.0f) {
        // The loop is bounded by both arrays, so a shorter gains array simply contributes fewer
        // bands.
        for (std::size_t band = 0; band < EQBands::frequencies.size() && band < settings.gains.size();
             ++band) {
            // A band of exactly 0.01 dB is left out here, although isAudibleCurve in the engine
            // counts it as audible.
            if (std::abs(settings.gains[band]) > EQBands::audibleGainDB)
                sections.push_back(BiquadCoefficients::peaking(settings.gains[band],
                                                               EQBands::frequencies[band], sampleRate));
        }
    }
    std::vector<float> values(static_cast<std::size_t>(points));
    const double base = settings.isEnabled ? double(settings.preampDB) : 0.0;
    for (int i = 0; i < points; ++i) {
        // A single point sits at 32 Hz.
        const double position = points > 1 ? double(i) / double(points - 1) : 0.0;
        // For example, with 3 points the frequencies are 32 Hz, about 715.5 Hz and 16000 Hz.
        const double frequency = lowestHz * std::pow(double(highestHz / lowestHz), position);
        // With a rate of 0 or below this is not finite, but no sections exist then, so only the
        // preamp base is used.
        const double omega = 2.0 * M_PI * frequency / double(sampleRate);
        double value = base;
        for (const BiquadCoefficients& section : sections)
            value += sectionGainDB(section, omega);
        values[std::size_t(i)] = float(value);
    }
    return values;
}

float normalizedPosition(float frequency)
{
    // For example, 1000 Hz gives log(31.25)/log(500) ≈ 0.554. A frequency of 0 gives −infinity.
    return std::log(frequency / lowestHz) / std::log(highestHz / lowestHz);
}

} // namespace EQCurve
