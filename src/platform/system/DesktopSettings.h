// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The desktop's own settings, opened on the user's behalf: the permission banner and the welcome
// page send the user to the sound settings, the nearest a Linux desktop has to a page for audio
// capture. The program is chosen from a small fixed table of desktop settings programs and started
// detached with a fixed argument list, never through a shell, so nothing from outside decides what
// runs.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class DesktopSettings {
public:
    DesktopSettings() = delete;

    // One desktop's settings program and the arguments that open its sound page.
    struct SettingsProgram {
        // The XDG_CURRENT_DESKTOP name of the desktop it belongs to.
        QString desktop;
        QString program;
        QStringList arguments;
    };

    // The programs we know, in the order they are tried when the running desktop is none of them.
    static const std::vector<SettingsProgram>& knownPrograms();

    // The program to start: the running desktop's own when it is installed, else the first installed
    // one of the table; none when none is installed. `currentDesktop` is XDG_CURRENT_DESKTOP (a
    // colon-separated list); `findExecutable` gives a program's full path or an empty text.
    static std::optional<SettingsProgram>
    choose(const QString& currentDesktop, const std::function<QString(const QString&)>& findExecutable);

    // Opens the desktop's own sound settings through the table, started detached with an argument
    // list (never a shell). Returns false, and does nothing, when none is installed.
    static bool openSoundSettings();
};
