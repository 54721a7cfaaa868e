// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopSettings.h"

#include <QProcess>
#include <QStandardPaths>

// Built once. Its order decides the fallback when the running desktop matches no entry.
const std::vector<DesktopSettings::SettingsProgram>& DesktopSettings::knownPrograms()
{
    static const std::vector<SettingsProgram> programs{
        {QStringLiteral("GNOME"), QStringLiteral("gnome-control-center"), {QStringLiteral("sound")}},
        {QStringLiteral("KDE"), QStringLiteral("systemsettings"), {QStringLiteral("kcm_pulseaudio")}},
        {QStringLiteral("X-Cinnamon"), QStringLiteral("cinnamon-settings"), {QStringLiteral("sound")}},
        {QStringLiteral("Budgie"), QStringLiteral("budgie-control-center"), {QStringLiteral("sound")}},
    };
    return programs;
}

std::optional<DesktopSettings::SettingsProgram>
DesktopSettings::choose(const QString& currentDesktop,
                        const std::function<QString(const QString&)>& findExecutable)
{
    std::optional<SettingsProgram> fallback;
    // "ubuntu:GNOME" gives ["ubuntu", "GNOME"]. An empty variable gives no names, so only the
    // fallback can be chosen.
    const QStringList desktops = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const SettingsProgram& entry : knownPrograms()) {
        QString path = findExecutable(entry.program);
        // A program that is not installed is skipped entirely, even for the running desktop.
        if (path.isEmpty())
            continue;
        // Carries the full path found, not the bare program name.
        SettingsProgram found{entry.desktop, std::move(path), entry.arguments};
        // Example: under "KDE" with both GNOME's and KDE's programs installed, the GNOME entry
        // becomes the fallback and the KDE entry is then returned.
        if (desktops.contains(entry.desktop, Qt::CaseInsensitive))
            return found;
        if (!fallback)
            fallback = std::move(found);
    }
    return fallback;
}

bool DesktopSettings::openSoundSettings()
{
    const auto program = choose(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                                [](const QString& name) { return QStandardPaths::findExecutable(name); });
    if (!program)
        return false;
    // False also when the process cannot be started.
    return QProcess::startDetached(program->program, program->arguments);
}
