// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The installed applications: every desktop entry under the applications/ folder of each data
// folder, read once and looked up by desktop-file id, by file path and by the program it starts.
// Immutable once built; the workspace builds a new one when the folders change.

#include "DesktopEntry.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <set>
#include <stop_token>
#include <sys/types.h>
#include <utility>
#include <vector>

class DesktopEntryIndex {
public:
    struct Application {
        // The desktop-file id without ".desktop" ("org.example.Player", "kde-player" for
        // kde/player.desktop).
        QString id;
        QString path;
        DesktopEntry entry;
    };

    // More names than any real set of applications folders lists: a reading looks at no more.
    static constexpr std::size_t maxEntriesPerReading = 200'000;

    // Reads `dataFolders` in order of precedence; of the files with one id the first found
    // stands, even when it is hidden or no application. Links to entries are followed; a link to
    // a folder only when that folder is an applications folder or inside one, so a link to / or
    // to a home folder does not have the whole file system walked. Every folder is read once,
    // no deeper than a real menu layout, only regular files are read as entries, and a reading
    // ends after looking at `maxEntries` names (files and folders). A stop request ends the
    // reading early with what was read so far.
    static DesktopEntryIndex scan(const QStringList& dataFolders, std::stop_token stop = {},
                                  std::size_t maxEntries = maxEntriesPerReading);

    const Application* application(const QString& id) const;
    const Application* applicationAtPath(const QString& path) const;
    // The id of the application whose Exec or TryExec starts `program`: a path matches the
    // program as written or as it resolves, else by its file name; a bare name by file name.
    // Applications shown in menus win over NoDisplay ones, then the first found.
    std::optional<QString> idForProgram(const QString& program) const;

    // Whether every folder read still has the modification time it had (one stat per folder),
    // so a file added, removed or renamed in any of them makes the index stale.
    bool isCurrent() const;

private:
    void addApplication(Application application);
    void indexPrograms(const Application& application);
    void insertProgramKey(QHash<QString, QString>& keys, const QString& key, const Application& application);
    void scanFolder(const QString& root, const QString& folder, int depth,
                    std::set<std::pair<dev_t, ino_t>>& visited, const std::stop_token& stop);
    // Counts `count` names looked at against the reading's bound; false once it is spent.
    bool takeEntries(std::size_t count);

    std::vector<Application> m_applications;
    QHash<QString, std::size_t> m_byID;
    QHash<QString, std::size_t> m_byPath;
    // Desktop-file ids claimed so far, applications or not (hidden entries mask later ones).
    QSet<QString> m_claimedIDs;
    QHash<QString, QString> m_idByProgramPath;
    QHash<QString, QString> m_idByProgramName;
    std::vector<std::pair<QString, QDateTime>> m_folderTimes;
    std::size_t m_entriesLeft = 0; // while reading
    bool m_entriesSpent = false;   // the reading met its bound
};
