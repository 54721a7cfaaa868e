// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopEntryIndex.h"

#include "platform/system/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// Deeper than any real menu layout.
constexpr int maxFolderDepth = 8;

// Programs that start what the entry really runs (shells, interpreters, sandboxes): every
// process of theirs would otherwise be taken for the first entry that happens to use them.
bool isLauncher(const QString& name)
{
    static const QSet<QString> launchers = {
        QStringLiteral("sh"),     QStringLiteral("bash"),    QStringLiteral("dash"),
        QStringLiteral("zsh"),    QStringLiteral("flatpak"), QStringLiteral("snap"),
        QStringLiteral("python"), QStringLiteral("python3"), QStringLiteral("perl"),
        QStringLiteral("ruby"),   QStringLiteral("java"),    QStringLiteral("gjs"),
        QStringLiteral("node"),   QStringLiteral("wine"),
    };
    return launchers.contains(name);
}

QString fileName(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether a folder a link leads to (its canonical path) is an applications folder or inside one.
bool isInApplicationsFolder(const QString& canonicalPath)
{
    return canonicalPath.split(QLatin1Char('/'), Qt::SkipEmptyParts).contains(QLatin1String("applications"));
}

} // namespace

DesktopEntryIndex DesktopEntryIndex::scan(const QStringList& dataFolders, std::stop_token stop,
                                          std::size_t maxEntries)
{
    DesktopEntryIndex index;
    index.m_entriesLeft = maxEntries;
    std::set<std::pair<dev_t, ino_t>> visited;
    for (const QString& dataFolder : dataFolders) {
        const QString root = QDir::cleanPath(dataFolder + QStringLiteral("/applications"));
        index.scanFolder(root, root, 0, visited, stop);
    }
    if (index.m_entriesSpent) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("the applications folders list more than %1 names: read the first only")
                   .arg(maxEntries);
    }
    for (const Application& application : index.m_applications) {
        if (stop.stop_requested())
            break;
        index.indexPrograms(application);
    }
    return index;
}

void DesktopEntryIndex::scanFolder(const QString& root, const QString& folder, int depth,
                                   std::set<std::pair<dev_t, ino_t>>& visited, const std::stop_token& stop)
{
    if (stop.stop_requested())
        return;
    // A folder that is missing now is watched too, so creating it makes the index stale.
    const QFileInfo info(folder);
    m_folderTimes.emplace_back(folder, info.lastModified());
    // Each folder is read once, however many links lead to it: a link back up (or a ring of them)
    // would otherwise have every folder below it read again at each turn, and each of its entries
    // listed again under another id.
    struct stat identity {};
    if (::stat(QFile::encodeName(folder).constData(), &identity) != 0 || !S_ISDIR(identity.st_mode) ||
        !visited.emplace(identity.st_dev, identity.st_ino).second)
        return;
    const QDir dir(folder);
    const QString rootPrefix = root + QLatin1Char('/');
    for (const QFileInfo& file :
         dir.entryInfoList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDir::Name)) {
        if (stop.stop_requested() || !takeEntries(1))
            return;
        // kde/player.desktop under the root has the id "kde-player".
        QString id = file.filePath().mid(rootPrefix.size());
        id.chop(int(qstrlen(".desktop")));
        id.replace(QLatin1Char('/'), QLatin1Char('-'));
        if (id.isEmpty() || m_claimedIDs.contains(id))
            continue;
        std::optional<DesktopEntry> entry = DesktopEntry::read(file.filePath());
        if (!entry)
            continue;
        m_claimedIDs.insert(id);
        if (entry->isHidden() || !entry->isApplication())
            continue;
        addApplication({id, file.filePath(), std::move(*entry)});
    }
    if (depth >= maxFolderDepth)
        return;
    for (const QFileInfo& sub : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!takeEntries(1))
            return;
        if (sub.isSymLink() && !isInApplicationsFolder(sub.canonicalFilePath()))
            continue;
        scanFolder(root, sub.filePath(), depth + 1, visited, stop);
    }
}

bool DesktopEntryIndex::takeEntries(std::size_t count)
{
    if (m_entriesLeft < count) {
        m_entriesSpent = true;
        return false;
    }
    m_entriesLeft -= count;
    return true;
}

void DesktopEntryIndex::addApplication(Application application)
{
    m_byID.insert(application.id, m_applications.size());
    m_byPath.insert(application.path, m_applications.size());
    m_applications.push_back(std::move(application));
}

void DesktopEntryIndex::indexPrograms(const Application& application)
{
    for (const QString& program :
         {DesktopEntry::programOfExec(application.entry.exec()), application.entry.tryExec()}) {
        if (program.isEmpty() || isLauncher(fileName(program)))
            continue;
        // Resolved once here, so a lookup by a process's executable needs no search of PATH.
        QString path;
        if (program.startsWith(QLatin1Char('/')))
            path = program;
        else if (!program.contains(QLatin1Char('/')))
            path = QStandardPaths::findExecutable(program);
        QString resolved = path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
        // A wrapper that resolves to a launcher (/snap/bin/x to snap) is found by its own name only.
        if (isLauncher(fileName(resolved)))
            resolved.clear();
        for (const QString& key : {path, resolved})
            insertProgramKey(m_idByProgramPath, key, application);
        for (const QString& key : {fileName(program), fileName(resolved)})
            insertProgramKey(m_idByProgramName, key, application);
    }
}

void DesktopEntryIndex::insertProgramKey(QHash<QString, QString>& keys, const QString& key,
                                         const Application& application)
{
    if (key.isEmpty())
        return;
    const auto it = keys.constFind(key);
    // A player's hidden "open a disc" entry must not name the player itself.
    if (it == keys.cend() ||
        (!application.entry.isNoDisplay() && this->application(it.value())->entry.isNoDisplay()))
        keys.insert(key, application.id);
}

const DesktopEntryIndex::Application* DesktopEntryIndex::application(const QString& id) const
{
    const auto it = m_byID.constFind(id);
    return it == m_byID.cend() ? nullptr : &m_applications[it.value()];
}

const DesktopEntryIndex::Application* DesktopEntryIndex::applicationAtPath(const QString& path) const
{
    const auto it = m_byPath.constFind(path);
    return it == m_byPath.cend() ? nullptr : &m_applications[it.value()];
}

std::optional<QString> DesktopEntryIndex::idForProgram(const QString& program) const
{
    if (program.isEmpty())
        return std::nullopt;
    if (program.contains(QLatin1Char('/'))) {
        for (const QString& path : {program, QFileInfo(program).canonicalFilePath()}) {
            const auto it = m_idByProgramPath.constFind(path);
            if (!path.isEmpty() && it != m_idByProgramPath.cend())
                return it.value();
        }
    }
    const auto it = m_idByProgramName.constFind(fileName(program));
    if (it != m_idByProgramName.cend())
        return it.value();
    return std::nullopt;
}

bool DesktopEntryIndex::isCurrent() const
{
    for (const auto& [folder, time] : m_folderTimes) {
        if (QFileInfo(folder).lastModified() != time)
            return false;
    }
    return true;
}
