// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The workspace of a Linux desktop: installed applications are the desktop entries under the
// XDG data folders (bundle id = desktop-file id, location = the .desktop file), running ones the
// processes under /proc, matched to an entry by their Flatpak id or by the program its Exec
// starts. The entries are read in the background, once and again only when their folders change
// (checked at most every few seconds), so no call waits for them and each costs a few small reads
// of /proc at most. Until the first reading completes no application counts as installed;
// installedApplicationsChanged() then tells who named one by its fallback to ask again.
//
// Thread-safe: every lookup answers from the index the reading thread last handed over.

#include "DesktopEntryIndexLoader.h"
#include "Workspace.h"

#include "platform/system/Clock.h"

#include <QLocale>
#include <QStringList>

#include <memory>
#include <mutex>

class LinuxWorkspace final : public Workspace {
    Q_OBJECT
public:
    // The data folders in order of precedence: $XDG_DATA_HOME (default ~/.local/share), then
    // each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share); relative ones are ignored.
    static QStringList standardDataFolders();

    explicit LinuxWorkspace(QStringList dataFolders = standardDataFolders(),
                            std::shared_ptr<Clock> clock = Clock::system());

    // The locale names are shown in (the interface language); the system's until set.
    void setLocale(const QLocale& locale);
    std::optional<QString> urlForApplication(const QString& bundleID) const override;
    QString displayNameAtPath(const QString& path) const override;
    AppIcon iconForFile(const QString& path) const override;
    std::vector<RunningApplication> runningApplications(const QString& bundleID) const override;
    std::optional<RunningApplication> runningApplication(pid_t pid) const override;
    std::optional<QString> desktopIDForBinary(const QString& binary) const override;
    std::optional<QString> executablePath(pid_t pid) const override;
    bool openURL(const QUrl& url) override;

    // How often at most the applications folders are checked for changes.
    static constexpr std::chrono::seconds rescanInterval = DesktopEntryIndexLoader::rescanInterval;
    // Whether the entries are being read (or their folders looked at) in the background.
    bool isReadingApplications() const { return m_applications.isReading(); }
    // Ends the background reading for good and waits for its thread; lookups answer from what was
    // read. The program's quit calls it while the library it uses is still whole.
    void stopReadingApplications() { m_applications.stop(); }

private:
    std::shared_ptr<const DesktopEntryIndex> index() const;
    QStringList localeKeys() const;
    QString nameOf(const DesktopEntryIndex::Application& application) const;

    mutable DesktopEntryIndexLoader m_applications;
    mutable std::mutex m_mutex; // guards m_localeKeys
    QStringList m_localeKeys;
};
