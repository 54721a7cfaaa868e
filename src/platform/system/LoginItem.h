// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Starting the program when the user logs in, as an XDG autostart entry: registering writes a
// desktop entry whose Exec names the program, unregistering removes it. Each reports why it
// failed, so the caller can log it.

#include <QString>

#include <optional>

class LoginItem {
public:
    // The running program's entry: $XDG_CONFIG_HOME/autostart/quillmere.desktop, starting
    // QCoreApplication::applicationFilePath(). Both are read at each call.
    static LoginItem mainApp();

    LoginItem(const QString& entryPath, const QString& programPath);

    // Each returns the reason of a failure, or none when the entry is in the wanted state.
    std::optional<QString> registerItem() const;
    // An entry that is already gone counts as removed.
    std::optional<QString> unregisterItem() const;

    QString entryPath() const { return m_entryPath; }
    // `programPath` as the Exec value of a desktop entry: one quoted argument, then escaped as a
    // desktop-entry string.
    static QString execValue(const QString& programPath);

private:
    QString m_entryPath;
    QString m_programPath;
};
