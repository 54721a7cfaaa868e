// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The interface languages, one per built-in table. A language is stored and identified by its
// code.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

enum class AppLanguage {
    english,
    simplifiedChinese,
    traditionalChinese,
    japanese,
    korean,
    german,
    french,
    spanish
};

// Every case, in declaration order.
inline constexpr std::array<AppLanguage, 8> allAppLanguages{AppLanguage::english,
                                                            AppLanguage::simplifiedChinese,
                                                            AppLanguage::traditionalChinese,
                                                            AppLanguage::japanese,
                                                            AppLanguage::korean,
                                                            AppLanguage::german,
                                                            AppLanguage::french,
                                                            AppLanguage::spanish};

// The language code ("en", "zh-Hans", ...).
QString rawValue(AppLanguage language);
// The language whose code equals `text` exactly (case-sensitive, whole text), else none.
std::optional<AppLanguage> appLanguageFromRawValue(const QString& text);

// The first of `preferredLanguages` (most preferred first) that names one of ours, by plain
// case-insensitive prefix; English when none does.
AppLanguage systemDefaultAppLanguage(const QStringList& preferredLanguages);
// The same, from the system's preferred languages as they stand now.
AppLanguage systemDefaultAppLanguage();
