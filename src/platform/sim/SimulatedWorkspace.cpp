// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimulatedWorkspace.h"

namespace sim {

// Builds the state in scenario order: installed apps, then running apps, then executables. Each
// add first drops an entry with the same key, so a later duplicate in the scenario replaces an
// earlier one. A process with an empty executable gets no entry, so executablePath() answers none
// for its pid.
SimulatedWorkspace::SimulatedWorkspace(const Scenario& scenario)
{
    for (const InstalledAppSpec& app : scenario.installedApps)
        addInstalledApp(app);
    for (const RunningAppSpec& app : scenario.runningApps)
        addRunningApp(app);
    for (const ProcessSpec& process : scenario.processes) {
        if (!process.executable.isEmpty())
            setExecutablePath(process.pid, process.executable);
    }
}

void SimulatedWorkspace::addInstalledApp(const InstalledAppSpec& app)
{
    // Dropping any app with the same bundle ID before appending keeps one entry per ID; the
    // replacement moves to the end of the list.
    std::erase_if(m_installed, [&](const InstalledAppSpec& a) { return a.bundleID == app.bundleID; });
    m_installed.push_back(app);
    Q_EMIT installedApplicationsChanged();
}

void SimulatedWorkspace::addRunningApp(const RunningAppSpec& app)
{
    // Keeps one entry per pid. Unlike installed apps, running apps emit no change signal.
    std::erase_if(m_running, [&](const RunningAppSpec& a) { return a.pid == app.pid; });
    m_running.push_back(app);
}

void SimulatedWorkspace::addProgram(const QString& binary, const QString& bundleID)
{
    // Keyed on the program file name, so a second mapping for the same name replaces the first.
    std::erase_if(m_programs, [&](const auto& entry) { return entry.first == binary; });
    m_programs.emplace_back(binary, bundleID);
    Q_EMIT installedApplicationsChanged();
}

void SimulatedWorkspace::setExecutablePath(pid_t pid, const std::optional<QString>& path)
{
    // Storing none is allowed and still replaces an earlier path. executablePath() then answers
    // none, just as it does for an unknown pid.
    std::erase_if(m_executables, [&](const auto& entry) { return entry.first == pid; });
    m_executables.emplace_back(pid, path);
}

std::optional<QString> SimulatedWorkspace::urlForApplication(const QString& bundleID) const
{
    // An entry with an empty path never matches. Since one entry is kept per bundle ID, such an
    // app yields none.
    for (const InstalledAppSpec& app : m_installed) {
        if (app.bundleID == bundleID && !app.path.isEmpty())
            return app.path;
    }
    return std::nullopt;
}

QString SimulatedWorkspace::displayNameAtPath(const QString& path) const
{
    for (const InstalledAppSpec& app : m_installed) {
        if (app.path == path)
            return app.displayName;
    }
    return nameOfUnknownEntry(path);
}

AppIcon SimulatedWorkspace::iconForFile(const QString& path) const
{
    for (const InstalledAppSpec& app : m_installed) {
        if (app.path == path && !app.icon.isEmpty())
            return AppIcon::themeName(app.icon);
    }
    // Empty when no installed app has this path or its icon name is empty.
    return {};
}

std::vector<RunningApplication> SimulatedWorkspace::runningApplications(const QString& bundleID) const
{
    std::vector<RunningApplication> apps;
    for (const RunningAppSpec& app : m_running) {
        if (app.bundleID == bundleID)
            apps.push_back(*runningApplication(app.pid));
    }
    return apps;
}

std::optional<RunningApplication> SimulatedWorkspace::runningApplication(pid_t pid) const
{
    for (const RunningAppSpec& app : m_running) {
        if (app.pid != pid)
            continue;
        RunningApplication running;
        running.pid = app.pid;
        running.bundleID = app.bundleID;
        running.localizedName = app.localizedName;
        if (!app.icon.isEmpty())
            running.icon = AppIcon::themeName(app.icon);
        // bundlePath stays none without a bundle ID, and also when no installed app with that ID
        // has a path.
        if (app.bundleID)
            running.bundlePath = urlForApplication(*app.bundleID);
        return running;
    }
    return std::nullopt;
}

std::optional<QString> SimulatedWorkspace::desktopIDForBinary(const QString& binary) const
{
    // A path names its program by its file name, as a bare name does.
    const QString name = binary.mid(binary.lastIndexOf(QLatin1Char('/')) + 1);
    // lastIndexOf gives -1 without a slash, so mid(0) keeps the whole text; "/usr/bin/foo" becomes
    // "foo". The match is exact and case-sensitive, and the first mapping wins.
    for (const auto& [program, bundleID] : m_programs) {
        if (program == name)
            return bundleID;
    }
    return std::nullopt;
}

std::optional<QString> SimulatedWorkspace::executablePath(pid_t pid) const
{
    for (const auto& [processID, path] : m_executables) {
        if (processID == pid)
            return path;
    }
    return std::nullopt;
}

bool SimulatedWorkspace::openURL(const QUrl& url)
{
    // Only records the URL and reports success. Tests read the list back through openedURLs().
    m_openedURLs.push_back(url);
    return true;
}

} // namespace sim
