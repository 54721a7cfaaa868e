// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AppLanguage.h"
#include "settings/AppTheme.h"
#include "settings/MenuBarIconStyle.h"
#include <gtest/gtest.h>

namespace {

// The codes come out in this fixed order and must match exactly and case-sensitively. Wrong case,
// trailing spaces, region tags, bare "zh" and empty text all fail to parse.
TEST(RawValueTest, EveryCaseRoundTripsThroughItsRawValueAndNothingElseMatches)
{
    QStringList codes;
    for (AppLanguage language : allAppLanguages) {
        codes.append(rawValue(language));
        EXPECT_EQ(appLanguageFromRawValue(rawValue(language)), language);
    }
    EXPECT_EQ(codes, (QStringList{"en", "zh-Hans", "zh-Hant", "ja", "ko", "de", "fr", "es"}));
    for (AppTheme theme : allAppThemes) {
        EXPECT_EQ(appThemeFromRawValue(rawValue(theme)), theme);
    }
    for (MenuBarIconStyle style : allMenuBarIconStyles) {
        EXPECT_EQ(menuBarIconStyleFromRawValue(rawValue(style)), style);
    }
    for (const char* text : {"zh-hans", "EN", "en ", "en-US", "zh", ""}) {
        EXPECT_FALSE(appLanguageFromRawValue(QString::fromLatin1(text))) << text;
    }
}

} // namespace
