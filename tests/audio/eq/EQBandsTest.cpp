// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/EQBands.h"
#include "audio/eq/EQPresetLibrary.h"
#include <QJsonArray>
#include <QSet>
#include <gtest/gtest.h>

TEST(EQBandsTest, LabelsWholeHertzBelowOneKilohertzThenKilohertz)
{
    const QStringList expected{"32", "64", "125", "250", "500", "1k", "2k", "4k", "8k", "16k"};
    for (int band = 0; band < EQBands::count; ++band)
        EXPECT_EQ(EQBands::label(band), expected[band]);
    EXPECT_EQ(EQBands::gainRange.lowerBound, -18.0f);
    EXPECT_EQ(EQBands::gainRange.upperBound, 18.0f);
}
