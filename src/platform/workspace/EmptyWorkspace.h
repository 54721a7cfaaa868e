// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A workspace with no installed or running applications, which opens nothing: what the program
// sees until it installs the workspace of the audio system it runs on.

#include "Workspace.h"

class EmptyWorkspace final : public Workspace {
    Q_OBJECT
public:
    std::optional<QString> urlForApplication(const QString& bundleID) const override;
    QString displayNameAtPath(const QString& path) const override;
    AppIcon iconForFile(const QString& path) const override;
    std::vector<RunningApplication> runningApplications(const QString& bundleID) const override;
    std::optional<RunningApplication> runningApplication(pid_t pid) const override;
    std::optional<QString> desktopIDForBinary(const QString& binary) const override;
    std::optional<QString> executablePath(pid_t pid) const override;
    bool openURL(const QUrl& url) override;
};
