// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/EQBands.h"
#include "audio/eq/EQPresetLibrary.h"
#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

// The range is symmetric, ±18 dB; the engine's band setter clamps to it, as a request for 25 dB
// stored as 18 shows.
TEST(EQBandsTest, FadersOfferEighteenDecibelsEitherWay)
{
    EXPECT_EQ(EQBands::gainRange.lowerBound, -18.0f);
    EXPECT_EQ(EQBands::gainRange.upperBound, 18.0f);
}
