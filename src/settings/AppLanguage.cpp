// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AppLanguage.h"

#include "settings/RawValueEnum.h"

#include <QLocale>

#include <algorithm>
#include <initializer_list>

QString rawValue(AppLanguage language)
{
    switch (language) {
    case AppLanguage::english:
        return QStringLiteral("en");
    case AppLanguage::simplifiedChinese:
        return QStringLiteral("zh-Hans");
    case AppLanguage::traditionalChinese:
        return QStringLiteral("zh-Hant");
    case AppLanguage::japanese:
        return QStringLiteral("ja");
    case AppLanguage::korean:
        return QStringLiteral("ko");
    case AppLanguage::german:
        return QStringLiteral("de");
    case AppLanguage::french:
        return QStringLiteral("fr");
    case AppLanguage::spanish:
        return QStringLiteral("es");
    }
    // Reached only for a value outside the declared cases; it gives empty text.
    return {};
}

std::optional<AppLanguage> appLanguageFromRawValue(const QString& text)
{
    return enumFromRawValue(allAppLanguages, text);
}

namespace {

bool startsWithAny(const QString& text, std::initializer_list<const char*> prefixes)
{
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [&](const char* prefix) { return text.startsWith(QLatin1String(prefix)); });
}

// The prefixes are plain text, blind to the hyphen: "zh-Hans-HK" is Simplified Chinese because it
// does not begin with "zh-hk".
std::optional<AppLanguage> languageForPreference(const QString& preference)
{
    // Lowercasing lets "ZH-TW" and "zh-tw" match alike.
    const QString code = preference.toLower();
    // This test must come before the plain "zh" test, because every Traditional code also begins
    // with "zh": "zh-TW" gives Traditional and "zh-CN" gives Simplified.
    if (startsWithAny(code, {"zh-hant", "zh-tw", "zh-hk", "zh-mo"})) {
        return AppLanguage::traditionalChinese;
    }
    if (code.startsWith(QLatin1String("zh"))) {
        return AppLanguage::simplifiedChinese;
    }
    // Regional forms match by prefix too: "de-AT" gives German and "en-GB" gives English.
    static constexpr std::pair<const char*, AppLanguage> plainPrefixes[] = {
        {"ja", AppLanguage::japanese}, {"ko", AppLanguage::korean},  {"de", AppLanguage::german},
        {"fr", AppLanguage::french},   {"es", AppLanguage::spanish}, {"en", AppLanguage::english},
    };
    for (const auto& [prefix, language] : plainPrefixes) {
        if (code.startsWith(QLatin1String(prefix))) {
            return language;
        }
    }
    return std::nullopt;
}

} // namespace

AppLanguage systemDefaultAppLanguage(const QStringList& preferredLanguages)
{
    // The first preference that matches wins: ["nl-NL", "fr-CA", "en-US"] gives French, because
    // "nl" matches none of ours.
    for (const QString& preference : preferredLanguages) {
        if (const auto language = languageForPreference(preference)) {
            return *language;
        }
    }
    return AppLanguage::english;
}

AppLanguage systemDefaultAppLanguage()
{
    // uiLanguages() is read at each call, so a change to the system's languages shows on the next
    // call.
    return systemDefaultAppLanguage(QLocale::system().uiLanguages());
}
