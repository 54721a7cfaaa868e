// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmptyWorkspace.h"

std::optional<QString> EmptyWorkspace::urlForApplication(const QString&) const
{
    return std::nullopt;
}

// An entry is named as a file manager names one it knows nothing of, since this workspace has no
// installed applications: "/apps/org.example.App.desktop" gives "org.example.App".
QString EmptyWorkspace::displayNameAtPath(const QString& path) const
{
    return nameOfUnknownEntry(path);
}

AppIcon EmptyWorkspace::iconForFile(const QString&) const
{
    return {};
}

std::vector<RunningApplication> EmptyWorkspace::runningApplications(const QString&) const
{
    // No process is listed, whatever the bundle id.
    return {};
}

std::optional<RunningApplication> EmptyWorkspace::runningApplication(pid_t) const
{
    return std::nullopt;
}

std::optional<QString> EmptyWorkspace::desktopIDForBinary(const QString&) const
{
    return std::nullopt;
}

std::optional<QString> EmptyWorkspace::executablePath(pid_t) const
{
    return std::nullopt;
}

bool EmptyWorkspace::openURL(const QUrl&)
{
    // Nothing is started, and false tells the caller that the address was not opened.
    return false;
}
