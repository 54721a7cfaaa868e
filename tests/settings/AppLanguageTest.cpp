// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AppLanguage.h"
#include "settings/AppTheme.h"
#include "settings/MenuBarIconStyle.h"

#include <gtest/gtest.h>

namespace {

TEST(AppLanguageTest, SystemDefaultFollowsTheFirstPreferredLanguageWeKnow)
{
    // The first language in preference order that is known wins: "pt-BR" is skipped for Japanese,
    // and an empty or all-unknown list gives English. For Chinese, HK, MO and TW mean Traditional,
    // an explicit Hant or Hans script beats the region, and plain "zh" is Simplified. "KO-kr"
    // shows letter case is ignored.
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
