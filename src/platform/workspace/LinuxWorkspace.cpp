// SPDX-License-Identifier: GPL-3.0-or-later
#include "LinuxWorkspace.h"

#include "ProcessTable.h"

#include <QDir>
#include <QProcess>

namespace {

// Splits a colon-separated list, drops empty items and relative folders, and normalizes the rest:
// "/a//b/:rel::/c/" gives "/a/b" and "/c".
QStringList absoluteFolders(const QString& list)
{
    QStringList folders;
    for (const QString& folder : list.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (folder.startsWith(QLatin1Char('/')))
            folders.append(QDir::cleanPath(folder));
    }
    return folders;
}

} // namespace

QStringList LinuxWorkspace::standardDataFolders()
{
    QStringList folders = absoluteFolders(qEnvironmentVariable("XDG_DATA_HOME"));
    // An unset variable, or one that names only relative folders, falls back to the default just
    // as an absent one does.
    if (folders.isEmpty())
        folders.append(QDir::homePath() + QStringLiteral("/.local/share"));
    QStringList system = absoluteFolders(qEnvironmentVariable("XDG_DATA_DIRS"));
    if (system.isEmpty())
        system = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    folders.append(system);
    // The first occurrence is kept, so a folder named in both lists keeps its earlier, higher
    // precedence.
    folders.removeDuplicates();
    return folders;
}

LinuxWorkspace::LinuxWorkspace(QStringList dataFolders, std::shared_ptr<Clock> clock)
    : m_applications(std::move(dataFolders), std::move(clock)),
      m_localeKeys(DesktopEntry::localeKeys(QLocale::system()))
{
    // The loader emits on the main thread after it has swapped in a new index, so listeners are
    // told on that thread too.
    connect(&m_applications, &DesktopEntryIndexLoader::indexChanged, this,
            &Workspace::installedApplicationsChanged);
}

void LinuxWorkspace::setLocale(const QLocale& locale)
{
    // The keys are computed before the lock is taken, so the lock covers only the assignment that
    // lookups on other threads race with.
    const QStringList keys = DesktopEntry::localeKeys(locale);
    std::lock_guard lock(m_mutex);
    m_localeKeys = keys;
}

QStringList LinuxWorkspace::localeKeys() const
{
    std::lock_guard lock(m_mutex);
    return m_localeKeys;
}

std::shared_ptr<const DesktopEntryIndex> LinuxWorkspace::index() const
{
    // This can also start a background look at the folders when one is due. Until the first
    // reading completes, the index is empty.
    return m_applications.index();
}

std::optional<QString> LinuxWorkspace::desktopIDForBinary(const QString& binary) const
{
    return index()->idForProgram(binary);
}

std::optional<QString> LinuxWorkspace::urlForApplication(const QString& bundleID) const
{
    // Keeping the index in a local keeps it alive while its entry is used, even if the loader
    // swaps in a new one meanwhile.
    const auto index = this->index();
    if (const DesktopEntryIndex::Application* application = index->application(bundleID))
        return application->path;
    return std::nullopt;
}

QString LinuxWorkspace::displayNameAtPath(const QString& path) const
{
    const auto index = this->index();
    if (const DesktopEntryIndex::Application* application = index->applicationAtPath(path))
        return nameOf(*application);
    return nameOfUnknownEntry(path);
}

QString LinuxWorkspace::nameOf(const DesktopEntryIndex::Application& application) const
{
    // An entry without a Name is shown as a file manager shows it: by its id.
    const QString name = application.entry.name(localeKeys());
    // For example, an entry with no Name at all is shown as "org.example.Player".
    return name.isEmpty() ? application.id : name;
}

AppIcon LinuxWorkspace::iconForFile(const QString& path) const
{
    const auto index = this->index();
    if (const DesktopEntryIndex::Application* application = index->applicationAtPath(path))
        return application->entry.icon();
    return {};
}

std::vector<RunningApplication> LinuxWorkspace::runningApplications(const QString& bundleID) const
{
    // Only asked for a helper's parent application, so reading every process is rare.
    std::vector<RunningApplication> applications;
    // A process that ends between the listing and the lookup gives none and is skipped.
    for (pid_t pid : ProcessTable::processIDs()) {
        std::optional<RunningApplication> application = runningApplication(pid);
        if (application && application->bundleID == bundleID)
            applications.push_back(std::move(*application));
    }
    return applications;
}

std::optional<RunningApplication> LinuxWorkspace::runningApplication(pid_t pid) const
{
    if (!ProcessTable::exists(pid))
        return std::nullopt;
    RunningApplication running;
    running.pid = pid;
    const auto index = this->index();
    const DesktopEntryIndex::Application* installed = nullptr;
    // The Flatpak id is tried first. A sandboxed process's executable lies inside its sandbox and
    // would not match an installed Exec.
    if (const std::optional<QString> flatpak = ProcessTable::flatpakID(pid)) {
        // A sandboxed application's id is its desktop-file id, installed or not.
        running.bundleID = *flatpak;
        installed = index->application(*flatpak);
    } else {
        // Another user's executable cannot be read, but its argv[0] still can, so that is tried
        // second.
        std::optional<QString> program = ProcessTable::executablePath(pid);
        if (!program)
            program = ProcessTable::commandName(pid);
        if (program) {
            if (const std::optional<QString> id = index->idForProgram(*program))
                installed = index->application(*id);
        }
    }
    // When no entry matched, only the pid is set, plus the bundle id for a Flatpak process.
    if (installed) {
        running.bundleID = installed->id;
        running.localizedName = nameOf(*installed);
        running.icon = installed->entry.icon();
        running.bundlePath = installed->path;
    }
    return running;
}

std::optional<QString> LinuxWorkspace::executablePath(pid_t pid) const
{
    return ProcessTable::executablePath(pid);
}

bool LinuxWorkspace::openURL(const QUrl& url)
{
    // The desktop's opener, started directly with the address as its one argument (no shell).
    if (!url.isValid() || url.isRelative())
        return false;
    // The result says only whether xdg-open could be started, not whether it opened the address.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {url.toString(QUrl::FullyEncoded)});
}
