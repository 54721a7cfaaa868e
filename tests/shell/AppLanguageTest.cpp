// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/AppLanguage.h"
#include "shell/AppTheme.h"
#include "shell/MenuBarIconStyle.h"

#include <gtest/gtest.h>

namespace {

// These are the same round-trip and rejection checks as the settings test, run against the shell
// headers.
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

// Preferred languages are tried in order and unknown ones are skipped; none known, or an empty
// list, gives English. Chinese is Traditional for HK, MO and TW regions or the Hant script, but an
// explicit Hans script wins over the HK region. SG and bare zh give Simplified. Matching ignores
// case, and any region of a known language maps to that language.
TEST(AppLanguageTest, SystemDefaultFollowsTheFirstPreferredLanguageWeKnow)
{
    const struct {
        QStringList preferred;
        AppLanguage expected;
    } cases[] = {
        {{"en-US", "fr-FR"}, AppLanguage::english},
        {{"en-GB", "de-DE"}, AppLanguage::english},
        {{"pt-BR", "ja-JP"}, AppLanguage::japanese},
        {{"pt-BR"}, AppLanguage::english},
        {{}, AppLanguage::english},
        {{"zh-HK"}, AppLanguage::traditionalChinese},
        {{"zh-MO"}, AppLanguage::traditionalChinese},
        {{"zh-TW"}, AppLanguage::traditionalChinese},
        {{"zh-Hant-HK"}, AppLanguage::traditionalChinese},
        {{"zh-Hant-TW"}, AppLanguage::traditionalChinese},
        {{"zh-Hans-HK"}, AppLanguage::simplifiedChinese},
        {{"zh-SG"}, AppLanguage::simplifiedChinese},
        {{"zh"}, AppLanguage::simplifiedChinese},
        {{"de-CH"}, AppLanguage::german},
        {{"KO-kr"}, AppLanguage::korean},
        {{"nl", "fr-CA", "es"}, AppLanguage::french},
        {{"it", "es-MX"}, AppLanguage::spanish},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(systemDefaultAppLanguage(c.preferred), c.expected) << c.preferred.join(u',').toStdString();
    }
}

} // namespace
