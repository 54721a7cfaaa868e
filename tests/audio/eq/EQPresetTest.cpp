// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/EQBands.h"
#include "audio/eq/EQPresetLibrary.h"

#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

// settings() always yields ten gains: extra gains are dropped, missing ones are filled with 0, and
// the enabled flag comes from the argument.
TEST(EQPresetTest, SettingsKeepTenGains)
{
    const EQPreset twelve{
        QStringLiteral("Twelve"), std::nullopt, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, -2.5f};
    EXPECT_EQ(twelve.settings(false), (EQSettings{{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, -2.5f, false}));
    const EQPreset eight{QStringLiteral("Eight"), std::nullopt, {1, 2, 3, 4, 5, 6, 7, 8}, 0};
    EXPECT_EQ(eight.settings(true), (EQSettings{{1, 2, 3, 4, 5, 6, 7, 8, 0, 0}, 0, true}));
}

TEST(EQPresetTest, JsonLeavesOutAMissingLocalizationKey)
{
    // A custom preset has no localisation key; toJson leaves that member out instead of writing
    // null, and its single gain of 1.5 becomes a one-element array.
    const EQPreset custom{QStringLiteral("Mine"), std::nullopt, {1.5f}, -3};
    const QJsonObject json = custom.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("localizationKey")));
    EXPECT_EQ(json.value(QStringLiteral("name")).toString(), QStringLiteral("Mine"));
    EXPECT_EQ(json.value(QStringLiteral("gains")).toArray(), QJsonArray{1.5});
    EXPECT_EQ(json.value(QStringLiteral("preampDB")).toDouble(), -3.0);
    // A built-in preset does write its key, here the key of Flat.
    EXPECT_EQ(EQPresetLibrary::builtIn()[0].toJson().value(QStringLiteral("localizationKey")).toString(),
              QStringLiteral("preset.flat"));
}

// Index order matters because callers pick presets by position: 1 is Bass Boost and 2 is Bass Cut.
TEST(EQPresetLibraryTest, SixteenPresetsInMenuOrder)
{
    const std::vector<EQPreset>& presets = EQPresetLibrary::builtIn();
    const QStringList names{"Flat",          "Bass Boost", "Bass Cut",   "Treble Boost",
                            "Vocal Clarity", "Podcast",    "Rock",       "Pop",
                            "Jazz",          "Classical",  "Electronic", "Hip-Hop",
                            "Loudness",      "Late Night", "Headphones", "Small Speakers"};
    const QStringList keys{
        "preset.flat",         "preset.bassBoost", "preset.bassCut",    "preset.trebleBoost",
        "preset.vocalClarity", "preset.podcast",   "preset.rock",       "preset.pop",
        "preset.jazz",         "preset.classical", "preset.electronic", "preset.hipHop",
        "preset.loudness",     "preset.lateNight", "preset.headphones", "preset.smallSpeakers"};
    // The preamps in index order; only Flat and Bass Cut have 0.
    const float preamps[] = {0, -4, 0, -3, -3, -4, -4, -3, -3, -2.5f, -4, -4, -4, -3, -2, -2};
    ASSERT_EQ(presets.size(), 16u);
    // The set relies on a hash and equality for EQPreset; 16 distinct entries mean that no two
    // presets are equal.
    QSet<EQPreset> distinct;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i].name, names[qsizetype(i)]);
        EXPECT_EQ(presets[i].localizationKey, keys[qsizetype(i)]);
        EXPECT_EQ(presets[i].preampDB, preamps[i]) << i;
        EXPECT_EQ(presets[i].gains.size(), 10u);
        distinct.insert(presets[i]);
    }
    EXPECT_EQ(distinct.size(), 16);
    // Spot checks of the gain table, first, middle and last rows.
    EXPECT_EQ(presets[1].gains, (std::vector<float>{6.5f, 5.5f, 4, 2, 0, 0, 0, 0, 0, 0}));
    // Row 8 is Jazz.
    EXPECT_EQ(presets[8].gains, (std::vector<float>{3.5f, 2.5f, 1, 2, -1.5f, -1.5f, 0, 1.5f, 3, 3.5f}));
    EXPECT_EQ(presets[15].gains, (std::vector<float>{-4, -2.5f, 1, 3, 3.5f, 2.5f, 1, -1, -2.5f, -3.5f}));
}
