// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Installed and running applications, their names and icons, executable paths and opening
// addresses. On Linux an installed application is a .desktop entry (its bundle id is the
// desktop-file id) and a running one a process under /proc; the simulated workspace answers
// from a scenario.

#include "AppIcon.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

struct RunningApplication {
    pid_t pid = 0;
    std::optional<QString> bundleID;
    std::optional<QString> localizedName;
    AppIcon icon;
    // Where the application is installed (its .desktop file), when known.
    std::optional<QString> bundlePath;
};

class Workspace : public QObject {
    Q_OBJECT
public:
    ~Workspace() override = default;

    // The installed application's location for a bundle id, or none when it is not installed.
    virtual std::optional<QString> urlForApplication(const QString& bundleID) const = 0;
    // The name the file manager shows for an installed application's location.
    virtual QString displayNameAtPath(const QString& path) const = 0;
    virtual AppIcon iconForFile(const QString& path) const = 0;
    virtual std::vector<RunningApplication> runningApplications(const QString& bundleID) const = 0;
    virtual std::optional<RunningApplication> runningApplication(pid_t pid) const = 0;
    // The desktop-file id (the bundle id) of the installed application that starts `binary` (a
    // program's file name or path), for a process that names nothing but its program; none when
    // no installed application does.
    virtual std::optional<QString> desktopIDForBinary(const QString& binary) const = 0;
    // The path of a process's executable, or none when it cannot be read.
    virtual std::optional<QString> executablePath(pid_t pid) const = 0;
    virtual bool openURL(const QUrl& url) = 0;

    // The workspace the program uses; tests pass their own to the objects they build.
    static std::shared_ptr<Workspace> shared();
    static void installShared(std::shared_ptr<Workspace> workspace);

protected:
    // As a file manager shows an entry it knows nothing of: its file name without the .desktop
    // extension.
    static QString nameOfUnknownEntry(const QString& path);

Q_SIGNALS:
    // The installed applications changed: an application may now be named, drawn or found by its
    // program differently than before. Emitted on the main thread.
    void installedApplicationsChanged();
};
