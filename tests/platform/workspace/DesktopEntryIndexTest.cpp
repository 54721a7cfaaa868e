// SPDX-License-Identifier: GPL-3.0-or-later
// Walking the applications folders as they are found on real systems: links to entries and to
// folders, links that lead back up, FIFOs, sockets and entries the program may not read.

#include "platform/workspace/DesktopEntryIndex.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr char kEntry[] = "[Desktop Entry]\nType=Application\nName=Entry\nExec=entry\n";

class DesktopEntryIndexWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        applications = path("data/applications");
        ASSERT_TRUE(QDir().mkpath(applications));
        ASSERT_TRUE(QDir().mkpath(path("elsewhere/applications/extra")));
    }

    QString path(const QString& relative) const { return dir.filePath(relative); }
    QString path(const char* relative) const { return dir.filePath(QLatin1String(relative)); }

    void write(const char* relative, const QByteArray& text = kEntry)
    {
        const QString file = path(relative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(text);
    }

    void link(const char* target, const char* relative)
    {
        ASSERT_EQ(::symlink(target, QFile::encodeName(path(relative)).constData()), 0) << relative;
    }

    void makeFifo(const char* relative)
    {
        const QByteArray name = QFile::encodeName(path(relative));
        ASSERT_EQ(::mkfifo(name.constData(), 0644), 0) << relative;
        fifos.push_back(name);
    }

    void makeSocket(const char* relative)
    {
        const QByteArray name = QFile::encodeName(path(relative));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(std::size_t(name.size()), sizeof(address.sun_path));
        std::memcpy(address.sun_path, name.constData(), std::size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }

    // Reads the folders on a thread of its own, so a reader stuck on a FIFO fails the test at the
    // deadline instead of hanging it; the FIFOs are then given a writer that leaves at once, which
    // lets a stuck reader go on.
    std::optional<DesktopEntryIndex> scanWithin(std::chrono::seconds deadline)
    {
        std::packaged_task<DesktopEntryIndex()> task(
            [folders = QStringList{path("data")}] { return DesktopEntryIndex::scan(folders); });
        std::future<DesktopEntryIndex> result = task.get_future();
        std::thread reader(std::move(task));
        const bool finished = result.wait_for(deadline) == std::future_status::ready;
        while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
            for (const QByteArray& fifo : fifos) {
                const int fd = ::open(fifo.constData(), O_RDWR | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        }
        reader.join();
        if (!finished)
            return std::nullopt;
        return result.get();
    }

    QTemporaryDir dir;
    QString applications;
    std::vector<QByteArray> fifos;
};

TEST_F(DesktopEntryIndexWalk, FollowsLinksOnceAndReadsOnlyRegularFiles)
{
    write("data/applications/org.example.Player.desktop");
    write("data/applications/kde/radio.desktop");
    write("elsewhere/linked.desktop");
    write("elsewhere/applications/extra/tool.desktop");
    link("../../elsewhere/linked.desktop", "data/applications/linked.desktop");
    link("../../elsewhere/missing.desktop", "data/applications/dangling.desktop");
    link("loop.desktop", "data/applications/loop.desktop");
    // Folders: one (in another applications folder) linked in twice, and links back up to the root
    // and to their own folder.
    link("../../elsewhere/applications/extra", "data/applications/extra");
    link("../../elsewhere/applications/extra", "data/applications/twin");
    link(".", "data/applications/self");
    link("..", "data/applications/kde/up");
    link(".", "data/applications/kde/again");
    link(".", "data/applications/kde/still");
    // Not regular files: reading them would wait for good, or fail.
    makeFifo("data/applications/fifo.desktop");
    makeFifo("elsewhere/fifo");
    link("../../elsewhere/fifo", "data/applications/fifolink.desktop");
    makeSocket("elsewhere/socket");
    link("../../elsewhere/socket", "data/applications/socket.desktop");
    ASSERT_EQ(::mkdir(QFile::encodeName(path("elsewhere/folder.desktop")).constData(), 0755), 0);
    link("../../elsewhere/folder.desktop", "data/applications/folder.desktop");

    const std::optional<DesktopEntryIndex> index = scanWithin(std::chrono::seconds(20));
    ASSERT_TRUE(index) << "the walk did not finish";
    struct Case {
        const char* id;
        const char* path; // where the entry was found; null: not listed
    };
    const Case cases[] = {
        {"org.example.Player", "data/applications/org.example.Player.desktop"},
        {"kde-radio", "data/applications/kde/radio.desktop"},
        {"linked", "data/applications/linked.desktop"},
        {"extra-tool", "data/applications/extra/tool.desktop"},
        {"twin-tool", nullptr}, // its folder was read as extra/ already
        {"self-org.example.Player", nullptr},
        {"self-kde-radio", nullptr},
        {"kde-up-org.example.Player", nullptr},
        {"kde-again-radio", nullptr},
        {"kde-still-again-radio", nullptr},
        {"dangling", nullptr},
        {"loop", nullptr},
        {"fifo", nullptr},
        {"fifolink", nullptr},
        {"socket", nullptr},
        {"folder", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const DesktopEntryIndex::Application* application = index->application(QLatin1String(c.id));
        if (!c.path) {
            EXPECT_EQ(application, nullptr);
            continue;
        }
        ASSERT_NE(application, nullptr);
        EXPECT_EQ(application->path, path(c.path));
    }
}

TEST_F(DesktopEntryIndexWalk, AnEntryThatCannotBeReadLeavesItsIdToTheNextFolder)
{
    // The user's copy of an entry lost its read permission; a folder of the user's is closed.
    write("home/applications/org.example.Player.desktop",
          "[Desktop Entry]\nType=Application\nName=Mine\nExec=mine\n");
    write("home/applications/closed/tool.desktop");
    write("data/applications/org.example.Player.desktop");
    const QString unreadable = path("home/applications/org.example.Player.desktop");
    ASSERT_EQ(::chmod(QFile::encodeName(unreadable).constData(), 0), 0);
    const QString closed = path("home/applications/closed");
    ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0), 0);
    // Larger than any entry: not read at all.
    write("home/applications/huge.desktop", QByteArray(kEntry) + QByteArray(2 << 20, '#'));

    const DesktopEntryIndex index = DesktopEntryIndex::scan({path("home"), path("data")});
    // Whoever may read everything (the superuser) reads the user's copy.
    const bool readable = ::access(QFile::encodeName(unreadable).constData(), R_OK) == 0;
    const DesktopEntryIndex::Application* player = index.application(QStringLiteral("org.example.Player"));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->path, readable ? unreadable : path("data/applications/org.example.Player.desktop"));
    EXPECT_EQ(index.application(QStringLiteral("closed-tool")) != nullptr,
              ::access(QFile::encodeName(closed).constData(), R_OK | X_OK) == 0);
    EXPECT_EQ(index.application(QStringLiteral("huge")), nullptr);
    ::chmod(QFile::encodeName(closed).constData(), 0755);
}

// A link to a folder is followed only into an applications folder: one to the file system's root
// or to a home folder in an applications folder would have every reading walk all of it.
TEST_F(DesktopEntryIndexWalk, ALinkLeadsOnlyIntoAnApplicationsFolder)
{
    write("elsewhere/other/stray.desktop");
    write("elsewhere/share/applications/shared.desktop");
    write("elsewhere/share/applications/games/game.desktop");
    link("../..", "data/applications/top");
    link("../../elsewhere/other", "data/applications/other");
    link("../../elsewhere/share/applications", "data/applications/shared");
    link("../../elsewhere/share/applications/games", "data/applications/games");
    link("/", "data/applications/root");

    const std::optional<DesktopEntryIndex> index = scanWithin(std::chrono::seconds(20));
    ASSERT_TRUE(index) << "the walk did not finish";
    const struct Case {
        const char* id;
        bool listed;
    } cases[] = {
        {"other-stray", false},
        {"top-elsewhere-other-stray", false},
        {"top-elsewhere-share-applications-shared", false},
        {"shared-shared", true},
        {"games-game", true},
        {"shared-games-game", false}, // read once, as games/ already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(index->application(QLatin1String(c.id)) != nullptr, c.listed);
    }
}

// A reading looks at a bounded number of names; what it found first (the folders of precedence
// first) stands.
TEST_F(DesktopEntryIndexWalk, AReadingLooksAtABoundedNumberOfNames)
{
    write("home/applications/org.example.Mine.desktop");
    for (int i = 0; i < 40; ++i)
        write(QStringLiteral("data/applications/many/app%1.desktop")
                  .arg(i, 2, 10, QLatin1Char('0'))
                  .toLatin1()
                  .constData());
    const DesktopEntryIndex index = DesktopEntryIndex::scan({path("home"), path("data")}, {}, 11);
    EXPECT_NE(index.application(QStringLiteral("org.example.Mine")), nullptr);
    // Its one file, then the folder many/ and nine of its entries.
    int listed = 0;
    for (int i = 0; i < 40; ++i)
        listed += index.application(QStringLiteral("many-app%1").arg(i, 2, 10, QLatin1Char('0'))) != nullptr;
    EXPECT_EQ(listed, 9);
    EXPECT_NE(index.application(QStringLiteral("many-app00")), nullptr);
}

} // namespace
