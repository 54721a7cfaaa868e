// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AppTheme.h"

#include "settings/RawValueEnum.h"

// Maps each case to its raw value, the text that is stored and compared when reading back.
QString rawValue(AppTheme theme)
{
    switch (theme) {
    case AppTheme::system:
        return QStringLiteral("system");
    case AppTheme::dark:
        return QStringLiteral("dark");
    case AppTheme::light:
        return QStringLiteral("light");
    }
    // Reached only for a value outside the three cases, and the empty text it gives matches no
    // case when read back.
    return {};
}

std::optional<AppTheme> appThemeFromRawValue(const QString& text)
{
    // Tries the cases in allAppThemes order and compares each rawValue text with `text`.
    return enumFromRawValue(allAppThemes, text);
}
