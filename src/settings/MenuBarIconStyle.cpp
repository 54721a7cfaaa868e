// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/MenuBarIconStyle.h"

#include "settings/RawValueEnum.h"

// Maps each case to its raw value, the text that is stored and compared when reading back.
QString rawValue(MenuBarIconStyle style)
{
    switch (style) {
    case MenuBarIconStyle::brand:
        return QStringLiteral("brand");
    case MenuBarIconStyle::speaker:
        return QStringLiteral("speaker");
    case MenuBarIconStyle::waveform:
        return QStringLiteral("waveform");
    case MenuBarIconStyle::equalizer:
        return QStringLiteral("equalizer");
    }
    // Reached only for a value outside the four cases; the empty text it gives matches no case.
    return {};
}

std::optional<MenuBarIconStyle> menuBarIconStyleFromRawValue(const QString& text)
{
    // Compares exactly and case-sensitively, so "Brand" gives none.
    return enumFromRawValue(allMenuBarIconStyles, text);
}
