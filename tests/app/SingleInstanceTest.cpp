// SPDX-License-Identifier: GPL-3.0-or-later
// One instance per session, within one process: each SingleInstance stands for a launch.

#include "SingleInstance.h"
#include "SingleInstanceListener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Runs the event loop until `done` holds, up to a deadline.
template <typename Done> bool processEventsUntil(Done done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// A launch that connects and says nothing, as a stalled or hostile client would.
int connectSilently(const QString& socketPath)
{
    const QByteArray path = QFile::encodeName(socketPath);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Whether the other end has closed the connection.
bool isClosedByPeer(int fd)
{
    char byte;
    return ::recv(fd, &byte, 1, MSG_DONTWAIT) == 0;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    // The running instance counts the requests later launches hand it.
    void expectRequestsReach(SingleInstance& running, int launches)
    {
        int requests = 0;
        QObject::connect(&running, &SingleInstance::activationRequested, [&requests] { ++requests; });
        for (int i = 0; i < launches; ++i) {
            SingleInstance later(runtime.path());
            EXPECT_FALSE(later.claim()) << "launch " << i + 2 << " must leave";
        }
        EXPECT_TRUE(processEventsUntil([&] { return requests == launches; })) << requests << " requests";
    }

    QString socketPath() const { return runtime.filePath("quillmere.socket"); }

    QTemporaryDir runtime;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(SingleInstanceTest, TheFirstLaunchRunsAndEveryLaterOneHandsItsRequestOver)
{
    {
        SingleInstance running(runtime.path());
        ASSERT_TRUE(running.claim());
        expectRequestsReach(running, 2);
    }
    // Quitting gives the session back.
    SingleInstance next(runtime.path());
    EXPECT_TRUE(next.claim());
    EXPECT_EQ(QDir(runtime.path()).entryList({"quillmere.socket"}, QDir::System).size(), 1);
}

TEST_F(SingleInstanceTest, WhatACrashedInstanceLeftDoesNotBlockTheNextStart)
{
    // A killed instance leaves its lock file (no longer locked: the kernel let go) and its socket
    // with nobody listening.
    QFile lock(runtime.filePath("quillmere.lock"));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.close();
    const QByteArray socketPath = QFile::encodeName(runtime.filePath("quillmere.socket"));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.constData(), std::size_t(socketPath.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);

    SingleInstance next(runtime.path());
    ASSERT_TRUE(next.claim());
    expectRequestsReach(next, 1);
}

// Connected launches that never say their line hold a descriptor each: only a few are kept, a
// newcomer pushes the longest-waiting out, each is let go at its deadline, and a real request
// still gets through all the while.
TEST_F(SingleInstanceTest, SilentLaunchesAreLetGoAndNeverCrowdOutARequest)
{
    SingleInstance running(runtime.path(), clock);
    ASSERT_TRUE(running.claim());
    constexpr std::size_t pushedOut = 8;
    std::vector<int> silent;
    for (std::size_t i = 0; i < SingleInstanceListener::maxClients + pushedOut; ++i) {
        silent.push_back(connectSilently(socketPath()));
        ASSERT_GE(silent.back(), 0);
    }
    const auto closedUpTo = [&silent](std::size_t end) {
        for (std::size_t i = 0; i < end; ++i) {
            if (!isClosedByPeer(silent[i]))
                return false;
        }
        return true;
    };
    EXPECT_TRUE(processEventsUntil([&] { return closedUpTo(pushedOut); }));
    for (std::size_t i = pushedOut; i < silent.size(); ++i)
        EXPECT_FALSE(isClosedByPeer(silent[i])) << "silent launch " << i << " let go before its time";

    expectRequestsReach(running, 1);

    // Their time is up: the next launch to connect finds them gone.
    clock->advance(SingleInstanceListener::requestDeadline);
    const int late = connectSilently(socketPath());
    EXPECT_TRUE(processEventsUntil([&] { return closedUpTo(silent.size()); }));
    EXPECT_FALSE(isClosedByPeer(late));
    for (int fd : silent)
        ::close(fd);
    ::close(late);
}

TEST_F(SingleInstanceTest, ASilentLaunchIsLetGoWhenNobodyElseConnects)
{
    SingleInstance running(runtime.path()); // the real clock: its deadline timer has to fire
    ASSERT_TRUE(running.claim());
    const int fd = connectSilently(socketPath());
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(processEventsUntil([fd] { return isClosedByPeer(fd); }));
    ::close(fd);
}

// Records the warnings logged while it lives.
class WarningRecorder {
public:
    WarningRecorder() { s_previous = qInstallMessageHandler(&record); }
    ~WarningRecorder() { qInstallMessageHandler(s_previous); }
    static QStringList warnings;

private:
    static void record(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (type == QtWarningMsg)
            warnings.append(message);
        s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};
QStringList WarningRecorder::warnings;

// With its descriptors used up, the running instance lets silent launches go early to take the
// next ones in, says so once, and listens on, so a launch that speaks still reaches it.
TEST_F(SingleInstanceTest, RunningOutOfDescriptorsKeepsTheListener)
{
    SingleInstance running(runtime.path(), clock);
    ASSERT_TRUE(running.claim());

    // The silent launches come from a child process, so their descriptors are not ours.
    int ready[2];
    int release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(release[1]);
        ::close(ready[0]);
        for (int i = 0; i < 64; ++i)
            connectSilently(socketPath());
        const int launch = connectSilently(socketPath());
        (void)!::write(launch, "activate\n", 9);
        char byte = 0;
        (void)!::write(ready[1], &byte, 1);
        (void)!::read(release[0], &byte, 1); // until the parent closes its end
        std::_Exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    char byte;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    // Leave this process room for a few descriptors only.
    rlimit limits{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
    const int lowestFree = ::dup(0);
    ::close(lowestFree);
    rlimit lowered = limits;
    lowered.rlim_cur = rlim_t(lowestFree + 4);
    WarningRecorder recorder;
    int requests = 0;
    QObject::connect(&running, &SingleInstance::activationRequested, [&requests] { ++requests; });
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    const bool told = processEventsUntil([] {
        return !WarningRecorder::warnings.filter(QStringLiteral("out of file descriptors")).isEmpty();
    });
    // The launch that spoke after them got through, silent ones having made room for it.
    const bool reached = processEventsUntil([&requests] { return requests == 1; });
    // Woken again for the connections still queued, it stays quiet about them.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limits), 0);
    ::close(release[1]);
    ::close(ready[0]);
    ::waitpid(child, nullptr, 0);

    EXPECT_TRUE(told);
    EXPECT_TRUE(reached);
    EXPECT_EQ(WarningRecorder::warnings.filter(QStringLiteral("out of file descriptors")).size(), 1)
        << WarningRecorder::warnings.join('\n').toStdString();
    EXPECT_TRUE(QFileInfo::exists(socketPath()));
    clock->advance(SingleInstanceListener::requestDeadline);
    expectRequestsReach(running, 1);
}

// Without a session runtime folder the lock and socket go in a folder of this user's own in the
// temporary folder; one that another user made (or a link, or one others may enter) is not used.
TEST(SingleInstanceFolderTest, OnlyAFolderOfThisUsersOwnHoldsTheEndpoint)
{
    QTemporaryDir temp;
    const QString own = temp.filePath(QStringLiteral("quillmere-%1").arg(::geteuid()));
    const QByteArray native = QFile::encodeName(own);
    QTemporaryDir elsewhere;
    const struct Case {
        const char* name;
        std::function<bool()> prepare; // false: the case cannot be set up here
        bool used;
    } cases[] = {
        {"not there yet", [] { return true; }, true},
        {"ours, closed to others", [&] { return ::mkdir(native.constData(), 0700) == 0; }, true},
        {"ours, open to others",
         [&] { return ::mkdir(native.constData(), 0755) == 0 && ::chmod(native.constData(), 0755) == 0; },
         false},
        {"a link to a folder of ours",
         [&] { return ::symlink(QFile::encodeName(elsewhere.path()).constData(), native.constData()) == 0; },
         false},
        {"a file", [&] { return QFile(own).open(QIODevice::WriteOnly); }, false},
        // Needs the right to give a folder away (root); skipped without it.
        {"another user's",
         [&] {
             return ::mkdir(native.constData(), 0700) == 0 && ::chown(native.constData(), 65534, 65534) == 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(native.constData());
        ::rmdir(native.constData());
        if (!c.prepare()) {
            std::printf("skipped \"%s\": cannot be set up as this user\n", c.name);
            continue;
        }
        QString problem;
        const QString folder = SingleInstance::runtimeFolder(QString(), temp.path(), &problem);
        if (c.used) {
            EXPECT_EQ(folder, own);
            struct stat status {};
            ASSERT_EQ(::lstat(native.constData(), &status), 0);
            EXPECT_EQ(status.st_mode & 0777, 0700u);
        } else {
            EXPECT_TRUE(folder.isEmpty()) << folder.toStdString();
            EXPECT_TRUE(problem.contains(own)) << problem.toStdString();
        }
    }
    EXPECT_EQ(SingleInstance::runtimeFolder(QStringLiteral("/run/user/1000"), temp.path(), nullptr),
              QStringLiteral("/run/user/1000"));
}

} // namespace
