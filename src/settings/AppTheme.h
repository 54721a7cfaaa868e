// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The application's appearance choice. It is stored and identified by its raw value, the case
// name; views map it to their own texts.

#include <QString>

#include <array>
#include <optional>

enum class AppTheme { system, dark, light };

// Every case, in declaration order.
inline constexpr std::array<AppTheme, 3> allAppThemes{AppTheme::system, AppTheme::dark, AppTheme::light};

QString rawValue(AppTheme theme);
// The case whose raw value equals `text` exactly, else none.
std::optional<AppTheme> appThemeFromRawValue(const QString& text);
