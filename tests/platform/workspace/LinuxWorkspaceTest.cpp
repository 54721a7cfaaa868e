// SPDX-License-Identifier: GPL-3.0-or-later
// The Linux workspace over desktop entries the tests write into data folders of their own, and
// over this test's own process.

#include "platform/workspace/LinuxWorkspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Sets environment variables for one scope and puts back what was there.
class EnvironmentGuard {
public:
    // Records the variable's prior value, or that it was unset, before changing it, so the
    // destructor can restore it. A nullopt value unsets the variable instead of setting it to an
    // empty string.
    void set(const char* name, const std::optional<QString>& value)
    {
        m_saved.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name))
                                                                   : std::nullopt);
        if (value)
            qputenv(name, value->toLocal8Bit());
        else
            qunsetenv(name);
    }
    ~EnvironmentGuard()
    {
        // Restores in reverse order of set. If one name was set several times, the oldest saved
        // value is put back last, which is the value from before the guard.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }

private:
    // Names are kept as raw pointers, so they must outlive the guard; string literals do.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> m_saved;
};

// Gives each test a temporary folder with two data folders, passed to the workspace with home
// ahead of system. Their entries cover shadowing, hiding, NoDisplay, a non-application type, a
// subfolder, a missing group and a missing name.
class LinuxWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every path below lies inside dir, so the test stops here if it could not be made.
        ASSERT_TRUE(dir.isValid());
        // The user's entries first, then the system's.
        home = dir.filePath(QStringLiteral("home"));
        system = dir.filePath(QStringLiteral("system"));

        // The Exec wraps the program in env with a variable assignment and ends with a field code,
        // and TryExec names a second binary. The binary lookup test expects only the real program
        // and the TryExec name to find this entry.
        write(home, "org.example.Player.desktop",
              "[Desktop Entry]\nType=Application\nName=Player\nName[de]=Abspieler\n"
              "Icon=multimedia-player\n"
              "Exec=env PULSE_LATENCY_MSEC=60 /opt/player/bin/player --loop %U\nTryExec=player-launcher\n");
        // Same id as the home entry. Home is listed first, so the tests expect this name and its
        // Exec "shadowed" never to show.
        write(system, "org.example.Player.desktop",
              "[Desktop Entry]\nType=Application\nName=Shadowed Player\nExec=shadowed\n");
        // The tests expect an entry in a subfolder to get the id "kde-radio": folder and file name
        // joined by a dash. Its quoted Exec path contains a space.
        write(system, "kde/radio.desktop",
              "[Desktop Entry]\nType=Application\nName=Radio\nIcon=/opt/radio/radio.svg\n"
              "Exec=\"/opt/My Radio/radio\" %f\n");
        // Hidden=true in home masks the system entry of the same id, so neither "gone" nor this id
        // resolves.
        write(home, "org.example.Gone.desktop",
              "[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n");
        write(system, "org.example.Gone.desktop",
              "[Desktop Entry]\nType=Application\nName=Gone\nExec=gone\n");
        // NoDisplay still counts as installed: the first test resolves Tool and its binary.
        write(system, "org.example.Tool.desktop",
              "[Desktop Entry]\nType=Application\nName=Tool\nNoDisplay=true\nExec=tool\n");
        // Type=Link is not an application, so its id resolves to nothing.
        write(system, "org.example.Link.desktop", "[Desktop Entry]\nType=Link\nName=Link\nURL=https://x\n");
        // A player's hidden disc entry sorts before the player and starts the same program.
        write(system, "vlc-openbd.desktop",
              "[Desktop Entry]\nType=Application\nName=Disc\nNoDisplay=true\nExec=vlc bluray://\n");
        // Both vlc entries start vlc. The tests expect the binary to map to "vlc", not to the
        // hidden entry that sorts first.
        write(system, "vlc.desktop", "[Desktop Entry]\nType=Application\nName=Video Player\nExec=vlc %U\n");
        write(system, "script.desktop",
              "[Desktop Entry]\nType=Application\nName=Script\nExec=python3 /x.py\n");
        // No [Desktop Entry] group, so the tests expect this file to be ignored.
        write(system, "broken.desktop", "Name=No group\n");
        // No Name key: the first test expects the display name to fall back to the id.
        write(system, "org.example.Nameless.desktop", "[Desktop Entry]\nType=Application\nExec=nameless\n");
    }

    // Makes any missing subfolders first, so relative may hold a slash, as "kde/radio.desktop"
    // does. ASSERT in a void helper returns only from the helper, so a failed open skips the write
    // and the caller carries on.
    void write(const QString& dataFolder, const char* relative, const QByteArray& text)
    {
        const QString path = dataFolder + QStringLiteral("/applications/") + QLatin1String(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Builds the same path as write without touching the disk, to compare with the workspace's
    // answers.
    QString entryPath(const QString& dataFolder, const char* relative) const
    {
        return dataFolder + QStringLiteral("/applications/") + QLatin1String(relative);
    }

    // Runs the main loop until the workspace has taken in what it was reading; false at the
    // deadline.
    static bool settle(const LinuxWorkspace& workspace)
    {
        // Measured on the steady clock, so a change of wall-clock time cannot stretch or cut the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        QTimer wake; // so the deadline is seen even when no event comes
        // Fires every 10 ms, so WaitForMoreEvents returns at least that often and the deadline is
        // checked.
        wake.start(10);
        // Returns true at once when nothing is being read.
        while (workspace.isReadingApplications()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }

    // A name that stands for "no answer" in a list of answers.
    static QString orNone(const std::optional<QString>& text)
    {
        // Used in signal handlers, so a missing answer shows as "(none)" in the recorded list.
        return text.value_or(QStringLiteral("(none)"));
    }

    // The folder and everything written into it is removed when the fixture is destroyed.
    QTemporaryDir dir;
    QString home;
    QString system;
};

TEST_F(LinuxWorkspaceTest, InstalledApplicationsAreTheFirstEntryOfEachIdThatIsAnApplication)
{
    LinuxWorkspace workspace({home, system});
    // Lookups made during reading answer as if nothing were installed (see the test at 271), so
    // every check waits for the reading to finish.
    ASSERT_TRUE(settle(workspace));
    // With "en" there is no Name[en], so the plain Name is expected.
    workspace.setLocale(QLocale(QStringLiteral("en")));
    struct Case {
        const char* id;
        std::optional<QString> path;
        const char* name;
        AppIcon icon;
    };
    // An id is the file name without ".desktop". "radio" alone and the full file name resolve to
    // nothing, and an entry that is hidden, not an application or has no group is not found.
    const Case cases[] = {
        {"org.example.Player", entryPath(home, "org.example.Player.desktop"), "Player",
         AppIcon::themeName(QStringLiteral("multimedia-player"))},
        {"kde-radio", entryPath(system, "kde/radio.desktop"), "Radio",
         AppIcon::filePath(QStringLiteral("/opt/radio/radio.svg"))},
        {"org.example.Tool", entryPath(system, "org.example.Tool.desktop"), "Tool", AppIcon()},
        {"org.example.Nameless", entryPath(system, "org.example.Nameless.desktop"), "org.example.Nameless",
         AppIcon()},
        {"org.example.Gone", std::nullopt, "", AppIcon()}, // the hidden user entry masks the system's
        {"org.example.Link", std::nullopt, "", AppIcon()},
        {"broken", std::nullopt, "", AppIcon()},
        {"radio", std::nullopt, "", AppIcon()},
        {"org.example.Player.desktop", std::nullopt, "", AppIcon()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const std::optional<QString> path = workspace.urlForApplication(QString::fromLatin1(c.id));
        EXPECT_EQ(path, c.path);
        // Name and icon are checked only for entries that resolved.
        if (!path)
            continue;
        EXPECT_EQ(workspace.displayNameAtPath(*path), QString::fromUtf8(c.name));
        EXPECT_EQ(workspace.iconForFile(*path), c.icon);
    }
    // A location no entry was read from is named as a file manager shows it.
    const QString elsewhere = dir.filePath(QStringLiteral("org.example.Other.desktop"));
    // A path that was never read is named by its base name without the ".desktop" suffix, and gets
    // a null icon.
    EXPECT_EQ(workspace.displayNameAtPath(elsewhere), QStringLiteral("org.example.Other"));
    EXPECT_TRUE(workspace.iconForFile(elsewhere).isNull());
}

TEST_F(LinuxWorkspaceTest, NamesFollowTheLocaleSetAtAnyTime)
{
    LinuxWorkspace workspace({home, system});
    ASSERT_TRUE(settle(workspace));
    const QString player = entryPath(home, "org.example.Player.desktop");
    // The locale changes after reading, and the tests expect the name to follow without a new
    // reading.
    workspace.setLocale(QLocale(QStringLiteral("de")));
    EXPECT_EQ(workspace.displayNameAtPath(player), QStringLiteral("Abspieler"));
    // No Name[fr] exists, so the plain Name is expected.
    workspace.setLocale(QLocale(QStringLiteral("fr")));
    EXPECT_EQ(workspace.displayNameAtPath(player), QStringLiteral("Player"));
}

TEST_F(LinuxWorkspaceTest, ABinaryNameOrPathFindsTheEntryThatStartsIt)
{
    // "chime" starts through PATH, where it is a link to the real program.
    const QString bin = dir.filePath(QStringLiteral("bin"));
    const QString real = dir.filePath(QStringLiteral("lib/chime-real"));
    QDir().mkpath(bin);
    QDir().mkpath(QFileInfo(real).path());
    {
        // An empty file is enough: it is found only through paths and links, never run.
        QFile program(real);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // bin/chime links to lib/chime-real. The cases expect the link name, the target path and the
    // target's base name all to find Chime.
    ASSERT_TRUE(QFile::link(real, bin + QStringLiteral("/chime")));
    write(system, "org.example.Chime.desktop", "[Desktop Entry]\nType=Application\nName=Chime\nExec=chime\n");
    // "bell" is a wrapper that resolves to a launcher, as a snap's does.
    QFile::copy(real, dir.filePath(QStringLiteral("lib/snap")));
    // bin/bell links to lib/snap. "bell" must find Bell, but "snap" finds nothing, since no entry
    // names it.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("lib/snap")), bin + QStringLiteral("/bell")));
    write(system, "org.example.Bell.desktop", "[Desktop Entry]\nType=Application\nName=Bell\nExec=bell\n");
    EnvironmentGuard environment;
    // bin comes first, so "chime" and "bell" resolve to these links. The guard is declared before
    // the workspace, so the workspace is destroyed while PATH is still changed.
    environment.set("PATH", bin + QStringLiteral(":/usr/bin:/bin"));

    LinuxWorkspace workspace({home, system});
    ASSERT_TRUE(settle(workspace));
    struct Case {
        QString binary;
        std::optional<QString> id;
    };
    // "/elsewhere/player" still finds Player by base name. The env wrapper, the assignment, the
    // field code, the python3 interpreter and an empty string must find nothing.
    const Case cases[] = {
        {QStringLiteral("player"), QStringLiteral("org.example.Player")},
        {QStringLiteral("/opt/player/bin/player"), QStringLiteral("org.example.Player")},
        {QStringLiteral("/elsewhere/player"), QStringLiteral("org.example.Player")},
        {QStringLiteral("player-launcher"), QStringLiteral("org.example.Player")}, // TryExec
        {QStringLiteral("/opt/My Radio/radio"), QStringLiteral("kde-radio")},
        {QStringLiteral("radio"), QStringLiteral("kde-radio")},
        {QStringLiteral("tool"), QStringLiteral("org.example.Tool")},
        {QStringLiteral("vlc"), QStringLiteral("vlc")},
        {QStringLiteral("chime"), QStringLiteral("org.example.Chime")},
        {real, QStringLiteral("org.example.Chime")},
        {QStringLiteral("chime-real"), QStringLiteral("org.example.Chime")},
        {QStringLiteral("bell"), QStringLiteral("org.example.Bell")},
        {QStringLiteral("snap"), std::nullopt},
        {QStringLiteral("shadowed"), std::nullopt}, // a masked entry starts nothing
        {QStringLiteral("gone"), std::nullopt},
        {QStringLiteral("python3"), std::nullopt},
        {QStringLiteral("env"), std::nullopt},
        {QStringLiteral("PULSE_LATENCY_MSEC=60"), std::nullopt},
        {QStringLiteral("%U"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.binary.toStdString());
        EXPECT_EQ(workspace.desktopIDForBinary(c.binary), c.id);
    }
}

TEST_F(LinuxWorkspaceTest, TheOwnProcessIsTheApplicationWhoseEntryStartsItsExecutable)
{
    // The canonical path is used because executablePath is expected to equal it, with symlinks
    // resolved.
    const QByteArray self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toUtf8();
    // The Exec quotes this test binary's path and adds arguments, so this process matches the
    // entry.
    write(home, "org.example.Tests.desktop",
          "[Desktop Entry]\nType=Application\nName=Tests\nName[de]=Prüfungen\nIcon=tests\nExec=\"" + self +
              "\" --gtest_filter=*\n");
    LinuxWorkspace workspace({home, system});
    ASSERT_TRUE(settle(workspace));
    workspace.setLocale(QLocale(QStringLiteral("de")));

    const pid_t pid = getpid();
    EXPECT_EQ(workspace.executablePath(pid), QString::fromUtf8(self));
    const std::optional<RunningApplication> running = workspace.runningApplication(pid);
    ASSERT_TRUE(running);
    EXPECT_EQ(running->pid, pid);
    EXPECT_EQ(running->bundleID, QStringLiteral("org.example.Tests"));
    EXPECT_EQ(running->localizedName, QStringLiteral("Prüfungen"));
    EXPECT_EQ(running->icon, AppIcon::themeName(QStringLiteral("tests")));
    EXPECT_EQ(running->bundlePath, entryPath(home, "org.example.Tests.desktop"));

    // Other processes could match the same id, so the check only requires this pid to be among
    // them.
    const std::vector<RunningApplication> all =
        workspace.runningApplications(QStringLiteral("org.example.Tests"));
    EXPECT_TRUE(
        std::any_of(all.begin(), all.end(), [&](const RunningApplication& a) { return a.pid == pid; }));
    EXPECT_TRUE(workspace.runningApplications(QStringLiteral("org.example.Player")).empty());

    // Without an entry of its own the process is still running, only unnamed.
    LinuxWorkspace withoutEntry({system});
    ASSERT_TRUE(settle(withoutEntry));
    const std::optional<RunningApplication> bare = withoutEntry.runningApplication(pid);
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->bundleID);
    EXPECT_FALSE(bare->localizedName);
    EXPECT_TRUE(bare->icon.isNull());

    // INT_MAX stands for a pid no process has.
    EXPECT_FALSE(workspace.runningApplication(INT_MAX));
    EXPECT_FALSE(workspace.executablePath(INT_MAX));
}

TEST_F(LinuxWorkspaceTest, NoCallWaitsForTheEntriesAndTheirArrivalIsAnnouncedOnce)
{
    const QByteArray self = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath().toUtf8();
    write(home, "org.example.Tests.desktop",
          "[Desktop Entry]\nType=Application\nName=Tests\nExec=\"" + self + "\"\n");
    // No settle: reading starts at construction, as the assertion at 285 requires.
    LinuxWorkspace workspace({home, system});
    // What the workspace answers each time it announces new entries.
    QStringList announced;
    // Records the answer at the moment of each announcement. This shows the entries are already
    // usable when the signal fires.
    QObject::connect(&workspace, &Workspace::installedApplicationsChanged, [&] {
        announced.append(orNone(workspace.desktopIDForBinary(QStringLiteral("player"))));
    });

    // The entries are still being read: every call answers at once, as for an application that
    // is not installed, so a stream that plays now is named by its fallback.
    ASSERT_TRUE(workspace.isReadingApplications());
    EXPECT_FALSE(workspace.desktopIDForBinary(QStringLiteral("player")));
    EXPECT_FALSE(workspace.urlForApplication(QStringLiteral("org.example.Player")));
    // Even during reading, the running process is reported at once, just without an entry.
    const std::optional<RunningApplication> early = workspace.runningApplication(getpid());
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->bundleID);
    EXPECT_TRUE(announced.isEmpty());

    ASSERT_TRUE(settle(workspace));
    // One reading gives exactly one announcement.
    EXPECT_EQ(announced, QStringList{QStringLiteral("org.example.Player")});
    const std::optional<RunningApplication> named = workspace.runningApplication(getpid());
    ASSERT_TRUE(named);
    EXPECT_EQ(named->localizedName, QStringLiteral("Tests"));

    // Lookups before the next look at the folders is due read nothing and announce nothing.
    EXPECT_TRUE(workspace.urlForApplication(QStringLiteral("org.example.Player")));
    EXPECT_FALSE(workspace.isReadingApplications());
    EXPECT_EQ(announced, QStringList{QStringLiteral("org.example.Player")});
}

TEST_F(LinuxWorkspaceTest, EntriesAreReadAgainOnlyAfterTheirFoldersChange)
{
    // The folder's time is set before each change, so the change shows even within one clock tick.
    const QByteArray applications = (system + QStringLiteral("/applications")).toLocal8Bit();
    auto setFolderTime = [&](time_t seconds) {
        // Access and modification times are both set. Flag 0 follows symlinks.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, applications.constData(), times, 0), 0);
    };
    // A fixed folder time before the first reading. The write at 323 then stamps the current time,
    // which differs even if both fall within one clock tick.
    setFolderTime(1'000'000'000);
    // A manual clock, so only the test decides when a rescan is due.
    auto clock = std::make_shared<ManualClock>();
    LinuxWorkspace workspace({home, system}, clock);
    ASSERT_TRUE(settle(workspace));
    QStringList announced;
    const QString id = QStringLiteral("org.example.Late");
    QObject::connect(&workspace, &Workspace::installedApplicationsChanged,
                     [&] { announced.append(orNone(workspace.urlForApplication(id))); });
    EXPECT_FALSE(workspace.urlForApplication(id));

    write(system, "org.example.Late.desktop", "[Desktop Entry]\nType=Application\nName=Late\nExec=late\n");
    // One millisecond short of the interval: the lookup must not look at the folders.
    clock->advance(LinuxWorkspace::rescanInterval - std::chrono::milliseconds(1));
    EXPECT_FALSE(workspace.urlForApplication(id));
    EXPECT_FALSE(workspace.isReadingApplications()) << "no look at the folders between checks";
    // Reaching the interval makes the next lookup start a background reading. It still answers
    // from the old entries.
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(workspace.urlForApplication(id)) << "the entries are read in the background";
    EXPECT_TRUE(workspace.isReadingApplications());
    ASSERT_TRUE(settle(workspace));
    EXPECT_EQ(announced, QStringList{entryPath(system, "org.example.Late.desktop")});
    EXPECT_EQ(workspace.desktopIDForBinary(QStringLiteral("late")), id);

    // Due again, but the folder time has not changed since the last reading, so there is no
    // announcement.
    clock->advance(LinuxWorkspace::rescanInterval);
    EXPECT_TRUE(workspace.urlForApplication(id));
    ASSERT_TRUE(settle(workspace));
    EXPECT_EQ(announced, QStringList{entryPath(system, "org.example.Late.desktop")})
        << "unchanged folders are not read again";

    ASSERT_TRUE(QFile::remove(entryPath(system, "org.example.Late.desktop")));
    // Removing a file stamps the current time, which may equal the time after the last write. A
    // new explicit time makes the change visible.
    setFolderTime(1'100'000'000);
    clock->advance(LinuxWorkspace::rescanInterval);
    // Only the lookup's side effect of starting the check matters here.
    workspace.urlForApplication(id);
    ASSERT_TRUE(settle(workspace));
    EXPECT_EQ(announced,
              (QStringList{entryPath(system, "org.example.Late.desktop"), QStringLiteral("(none)")}));
    EXPECT_FALSE(workspace.urlForApplication(id));
}

// The threads of this process, as the kernel lists them.
int threadCount()
{
    // /proc/self/task holds one folder per thread of this process.
    return int(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

// The program's quit stops the reading while the library it uses is still whole: no thread of
// the workspace's runs on past it, a hand-over already queued is harmless, and no lookup starts
// another reading.
TEST_F(LinuxWorkspaceTest, StoppingEndsTheReadingForGood)
{
    // Enough entries that the reading is still running when stop is called.
    for (int i = 0; i < 2000; ++i)
        write(system, QStringLiteral("many/org.example.App%1.desktop").arg(i).toLatin1().constData(),
              "[Desktop Entry]\nType=Application\nName=App\nExec=/opt/app --open %U\n");
    // Counted before construction, so any thread the workspace starts shows as extra.
    const int threadsBefore = threadCount();
    auto clock = std::make_shared<ManualClock>();
    LinuxWorkspace workspace({home, system}, clock);
    ASSERT_TRUE(workspace.isReadingApplications());

    // The thread count must drop back at once, so stop ends the reading thread before it returns.
    workspace.stopReadingApplications();
    EXPECT_FALSE(workspace.isReadingApplications());
    EXPECT_EQ(threadCount(), threadsBefore) << "the reading thread outlived the stop";
    // Delivers anything the reading had already queued. It must not revive the reading.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    write(system, "org.example.Late.desktop", "[Desktop Entry]\nType=Application\nName=Late\nExec=late\n");
    // Two intervals past due, so only the stop can keep the lookup from starting a reading.
    clock->advance(LinuxWorkspace::rescanInterval * 2);
    workspace.urlForApplication(QStringLiteral("org.example.Late"));
    EXPECT_FALSE(workspace.isReadingApplications()) << "a lookup after the stop started a reading";
    EXPECT_EQ(threadCount(), threadsBefore);
}

TEST(LinuxWorkspaceFolders, StandardDataFoldersFollowTheXdgVariables)
{
    struct Case {
        std::optional<QString> dataHome;
        std::optional<QString> dataDirs;
        QStringList folders;
    };
    // With HOME=/h, the defaults are $HOME/.local/share, then /usr/local/share and /usr/share.
    // Trailing slashes are dropped, relative folders are discarded, empty parts of XDG_DATA_DIRS
    // are skipped, and an empty variable acts as unset.
    const Case cases[] = {
        {std::nullopt,
         std::nullopt,
         {QStringLiteral("/h/.local/share"), QStringLiteral("/usr/local/share"),
          QStringLiteral("/usr/share")}},
        {QStringLiteral("/data/home/"),
         QStringLiteral("/a:/b/"),
         {QStringLiteral("/data/home"), QStringLiteral("/a"), QStringLiteral("/b")}},
        // Relative folders are not valid there; empty ones count as unset.
        {QStringLiteral("relative"),
         QStringLiteral("rel::/b"),
         {QStringLiteral("/h/.local/share"), QStringLiteral("/b")}},
        {QString(),
         QString(),
         {QStringLiteral("/h/.local/share"), QStringLiteral("/usr/local/share"),
          QStringLiteral("/usr/share")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folders.join(QLatin1Char(' ')).toStdString());
        // A guard per case restores the environment before the next case.
        EnvironmentGuard environment;
        environment.set("HOME", QStringLiteral("/h"));
        environment.set("XDG_DATA_HOME", c.dataHome);
        environment.set("XDG_DATA_DIRS", c.dataDirs);
        EXPECT_EQ(LinuxWorkspace::standardDataFolders(), c.folders);
    }
}

} // namespace
