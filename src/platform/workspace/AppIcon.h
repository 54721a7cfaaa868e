// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An application's icon as the workspace found it; the views turn it into pixels.

#include <QString>

struct AppIcon {
    enum class Kind { None, ThemeName, FilePath };

    Kind kind = Kind::None;
    QString value;

    static AppIcon themeName(const QString& name) { return {Kind::ThemeName, name}; }
    static AppIcon filePath(const QString& path) { return {Kind::FilePath, path}; }
    bool isNull() const { return kind == Kind::None || value.isEmpty(); }
    friend bool operator==(const AppIcon&, const AppIcon&) = default;
};
