// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/Format.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

// Silence is shown with a true minus sign before the infinity sign, unlike finite gains, which use
// an ASCII hyphen.
const QString minusInfinity = QStringLiteral(u"\u2212\u221E");

// Each case holds a gain, its long form with the unit and its short form without.
struct DecibelCase {
    float gain;
    QString full;
    QString brief;
};

// Names the case by its gain, so the test's name in CTest is readable and the same on every run.
void PrintTo(const DecibelCase& c, std::ostream* out)
{
    *out << c.gain;
}

// Runs each table row as its own test, checking both the long and the short form.
class FormatDecibels : public testing::TestWithParam<DecibelCase> {};

TEST_P(FormatDecibels, LongAndShortForms)
{
    const DecibelCase& c = GetParam();
    EXPECT_EQ(Format::decibels(c.gain), c.full);
    EXPECT_EQ(Format::shortDecibels(c.gain), c.brief);
}

// At −95 and below the text is minus infinity; −94.99 is just above that floor and rounds to
// −95.0.
INSTANTIATE_TEST_SUITE_P(
    Table, FormatDecibels,
    testing::Values(DecibelCase{-95.0f, minusInfinity, minusInfinity},
                    DecibelCase{-100.0f, minusInfinity, minusInfinity},
                    DecibelCase{-94.99f, "-95.0 dB", "-95.0"}, DecibelCase{0.0f, "0.0 dB", "0.0"},
                    DecibelCase{6.0f, "+6.0 dB", "+6.0"}, DecibelCase{-18.0f, "-18.0 dB", "-18.0"},
                    DecibelCase{-3.0f, "-3.0 dB", "-3.0"},
                    // The plus sign needs a gain above 0.05 in single precision.
                    DecibelCase{0.05f, "0.1 dB", "0.1"}, DecibelCase{0.06f, "+0.1 dB", "+0.1"},
                    DecibelCase{-0.03f, "-0.0 dB", "-0.0"}, DecibelCase{-0.0f, "-0.0 dB", "-0.0"},
                    // Ties round as printf does, from the exact binary value (to even).
                    DecibelCase{2.25f, "+2.2 dB", "+2.2"}, DecibelCase{-0.25f, "-0.2 dB", "-0.2"},
                    DecibelCase{-94.25f, "-94.2 dB", "-94.2"}, DecibelCase{2.75f, "+2.8 dB", "+2.8"}));

TEST(Format, PercentRoundsHalvesAwayFromZero)
{
    // 0.125 gives 12.5, which rounds away from zero to 13, and −0.125 gives −13; 0.004 gives 0.4
    // and rounds to 0.
    const std::pair<float, QString> cases[] = {
        {0.5f, "50%"}, {1.0f, "100%"}, {0.125f, "13%"}, {0.0f, "0%"}, {-0.125f, "-13%"}, {0.004f, "0%"},
    };
    for (const auto& [fraction, text] : cases)
        EXPECT_EQ(Format::percent(fraction), text) << fraction;
}

TEST(Format, PercentOfUnrepresentableValuesIsStillText)
{
    // NaN, both infinities and 1e30, which is far beyond any integer percent, must still give some
    // text rather than an empty string.
    for (float fraction : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1e30f})
        EXPECT_FALSE(Format::percent(fraction).isEmpty()) << fraction;
}

TEST(Format, SampleRate)
{
    // From 1000 Hz up the rate is in kilohertz with trailing zeros dropped (48 rather than 48.0)
    // and up to three decimals; 100062.5 becomes 100.0625, shown as 100.062. Below 1000 it stays
    // in whole hertz.
    const std::pair<double, QString> cases[] = {
        {44100, "44.1 kHz"}, {48000, "48 kHz"}, {1000, "1 kHz"},     {11025, "11.025 kHz"},
        {999, "999 Hz"},     {0, "0 Hz"},       {192000, "192 kHz"}, {100062.5, "100.062 kHz"},
    };
    for (const auto& [hertz, text] : cases)
        EXPECT_EQ(Format::sampleRate(hertz), text) << hertz;
}

TEST(Format, BandFrequencyInWholeHertzBelowOneKilohertzThenKilohertz)
{
    // Below 1000 the band is whole hertz with no unit; from 1000 up it is kilohertz marked "k",
    // with a decimal only when needed (2500 gives 2.5k).
    const std::pair<float, QString> cases[] = {
        {32, "32"},   {64, "64"},   {125, "125"}, {250, "250"},   {500, "500"},   {1000, "1k"},
        {2000, "2k"}, {4000, "4k"}, {8000, "8k"}, {16000, "16k"}, {2500, "2.5k"}, {999, "999"},
    };
    for (const auto& [hertz, text] : cases)
        EXPECT_EQ(Format::bandFrequency(hertz), text) << hertz;
}

} // namespace
