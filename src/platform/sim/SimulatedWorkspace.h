// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The installed and running applications a scenario names, and its processes' executables.

#include "Scenario.h"
#include "platform/workspace/Workspace.h"

namespace sim {

class SimulatedWorkspace final : public Workspace {
    Q_OBJECT
public:
    explicit SimulatedWorkspace(const Scenario& scenario = {});

    // Installs (or replaces) an application; observers hear of it as of any change.
    void addInstalledApp(const InstalledAppSpec& app);
    void addRunningApp(const RunningAppSpec& app);
    // Says that the installed application `bundleID` starts the program `binary` (a file name), as
    // a desktop entry's Exec line does; observers hear of it as of any installed change.
    void addProgram(const QString& binary, const QString& bundleID);
    void setExecutablePath(pid_t pid, const std::optional<QString>& path);
    const std::vector<QUrl>& openedURLs() const { return m_openedURLs; }

    std::optional<QString> urlForApplication(const QString& bundleID) const override;
    QString displayNameAtPath(const QString& path) const override;
    AppIcon iconForFile(const QString& path) const override;
    std::vector<RunningApplication> runningApplications(const QString& bundleID) const override;
    std::optional<RunningApplication> runningApplication(pid_t pid) const override;
    std::optional<QString> desktopIDForBinary(const QString& binary) const override;
    std::optional<QString> executablePath(pid_t pid) const override;
    bool openURL(const QUrl& url) override;

private:
    std::vector<InstalledAppSpec> m_installed;
    std::vector<RunningAppSpec> m_running;
    std::vector<std::pair<pid_t, std::optional<QString>>> m_executables;
    std::vector<std::pair<QString, QString>> m_programs; // program file name, bundle id
    std::vector<QUrl> m_openedURLs;
};

} // namespace sim
