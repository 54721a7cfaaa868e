// SPDX-License-Identifier: GPL-3.0-or-later
// One instance per session, within one process: each SingleInstance stands for a launch.

#include "SingleInstance.h"
#include "SingleInstanceListener.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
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

// Reads what the other end said so far, without waiting.
QByteArray received(int fd)
{
    QByteArray bytes;
    char buffer[64];
    ssize_t count = 0;
    while ((count = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
        bytes.append(buffer, count);
    return bytes;
}

// The clock of a launch made in the running instance's own thread: its time moves only by the
// launch's own waits, and each wait lets the running instance's event loop take a turn, as if the
// two ran side by side. `onWait` sees the number of each wait before that turn.
class TurnTakingClock final : public Clock {
public:
    TimePoint now() const override { return m_now; }
    void sleepFor(std::chrono::microseconds duration) override
    {
        m_now += duration;
        ++m_waits;
        if (onWait)
            onWait(m_waits);
        QCoreApplication::processEvents();
    }
    int waits() const { return m_waits; }
    std::function<void(int)> onWait;

private:
    TimePoint m_now{std::chrono::seconds(1'800'000'000)};
    int m_waits = 0;
};

class SingleInstanceTest : public ::testing::Test {
protected:
    // The running instance counts the requests later launches hand it; each launch is answered.
    void expectRequestsReach(SingleInstance& running, int launches)
    {
        int requests = 0;
        QObject::connect(&running, &SingleInstance::activationRequested, [&requests] { ++requests; });
        for (int i = 0; i < launches; ++i) {
            SingleInstance later(runtime.path(), std::make_shared<TurnTakingClock>());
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

// Connected launches that never say their line hold a descriptor each: only a few are taken in at
// once, each is let go at its deadline, and those that come while every place is taken wait in
// the queue instead of pushing out a launch that was taken in before them and has yet to speak.
TEST_F(SingleInstanceTest, SilentLaunchesAreLetGoAndNeverPushOutALaunch)
{
    SingleInstance running(runtime.path(), clock);
    ASSERT_TRUE(running.claim());
    int requests = 0;
    QObject::connect(&running, &SingleInstance::activationRequested, [&requests] { ++requests; });
    const int launch = connectSilently(socketPath());
    ASSERT_GE(launch, 0);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    constexpr std::size_t queued = 8;
    std::vector<int> silent;
    for (std::size_t i = 0; i < SingleInstanceListener::maxClients + queued; ++i) {
        silent.push_back(connectSilently(socketPath()));
        ASSERT_GE(silent.back(), 0);
        QCoreApplication::processEvents();
    }
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // The launch speaks at last, and is answered.
    ASSERT_EQ(::write(launch, "activate\n", 9), 9);
    EXPECT_TRUE(processEventsUntil([&] { return requests == 1; })) << "the launch was pushed out";
    QByteArray answer;
    EXPECT_TRUE(processEventsUntil([&] {
        answer += received(launch);
        return answer == "ok\n";
    })) << answer.toStdString();
    for (std::size_t i = 0; i < silent.size(); ++i)
        EXPECT_FALSE(isClosedByPeer(silent[i])) << "silent launch " << i << " let go before its time";

    // Their time is up: they are let go, and so are those that waited in the queue.
    clock->advance(SingleInstanceListener::requestDeadline);
    EXPECT_TRUE(processEventsUntil([&] {
        clock->advance(SingleInstanceListener::requestDeadline);
        return std::all_of(silent.begin(), silent.end(), isClosedByPeer);
    }));
    expectRequestsReach(running, 1);
    for (int fd : silent)
        ::close(fd);
    ::close(launch);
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

// A quit begins with the listener closed: a launch made meanwhile is not taken in, waits for the
// instance to end and runs itself, and one that outlives an instance that never ends runs without
// the check rather than not at all.
TEST_F(SingleInstanceTest, ALaunchDuringTheQuitRunsItself)
{
    auto running = std::make_unique<SingleInstance>(runtime.path(), clock);
    ASSERT_TRUE(running->claim());
    running->stopListening();
    EXPECT_FALSE(QFileInfo::exists(socketPath()));

    // The instance ends while the launch waits.
    auto launchClock = std::make_shared<TurnTakingClock>();
    launchClock->onWait = [&running](int wait) {
        if (wait == 3)
            running.reset();
    };
    SingleInstance launch(runtime.path(), launchClock);
    EXPECT_TRUE(launch.claim()) << "the launch was lost";
    EXPECT_EQ(running, nullptr);
    EXPECT_LT(launchClock->now() - TurnTakingClock().now(), SingleInstance::handOverDeadline);
    // It is the running instance now: the next launch hands its request to it.
    expectRequestsReach(launch, 1);
}

TEST_F(SingleInstanceTest, ALaunchRunsWithoutTheCheckWhenTheQuittingInstanceNeverEnds)
{
    SingleInstance quitting(runtime.path(), clock);
    ASSERT_TRUE(quitting.claim());
    quitting.stopListening();
    WarningRecorder::warnings.clear();
    WarningRecorder recorder;
    auto launchClock = std::make_shared<TurnTakingClock>();
    SingleInstance launch(runtime.path(), launchClock);
    EXPECT_TRUE(launch.claim());
    EXPECT_GE(launchClock->now() - TurnTakingClock().now(), SingleInstance::handOverDeadline);
    EXPECT_EQ(WarningRecorder::warnings.filter(QStringLiteral("without the one-instance check")).size(), 1)
        << WarningRecorder::warnings.join('\n').toStdString();
}

// An instance that holds the lock and the socket but does not answer: the launch says so, and
// runs itself only when that instance is gone by then.
TEST_F(SingleInstanceTest, ALaunchThatIsNotAnsweredSaysSoAndRunsOnlyWhenTheInstanceIsGone)
{
    struct Case {
        const char* name;
        bool endsWhileAsked; // the instance lets go of its lock and socket while the launch waits
        bool runs;
    };
    const Case cases[] = {
        {"busy", false, false},
        {"gone", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray lockPath = QFile::encodeName(runtime.filePath("quillmere.lock"));
        int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0);
        const QByteArray path = QFile::encodeName(socketPath());
        int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ASSERT_EQ(::listen(listener, 8), 0);

        WarningRecorder::warnings.clear();
        WarningRecorder recorder;
        auto launchClock = std::make_shared<TurnTakingClock>();
        launchClock->onWait = [&](int wait) {
            if (c.endsWhileAsked && wait == 5) {
                ::close(listener); // the waiting connection goes with it
                ::unlink(path.constData());
                ::close(lock);
                listener = lock = -1;
            }
        };
        SingleInstance launch(runtime.path(), launchClock);
        EXPECT_EQ(launch.claim(), c.runs);
        EXPECT_EQ(WarningRecorder::warnings.filter(QStringLiteral("did not answer")).size(), 1)
            << WarningRecorder::warnings.join('\n').toStdString();
        if (listener >= 0) {
            ::close(listener);
            ::unlink(path.constData());
        }
        if (lock >= 0)
            ::close(lock);
    }
}

// Without a session runtime folder the lock and socket go in a folder of this user's own in the
// temporary folder, under a name no one else can know before it exists; one that another user
// made (or a link, or one others may enter) is not used, and a new name is kept in its place.
TEST(SingleInstanceFolderTest, OnlyAFolderOfThisUsersOwnHoldsTheEndpoint)
{
    QTemporaryDir temp;
    QTemporaryDir state;
    QTemporaryDir elsewhere;
    const auto choose = [&] {
        QString problem;
        const QString folder = SingleInstance::runtimeFolder(QString(), temp.path(), state.path(), &problem);
        EXPECT_FALSE(folder.isEmpty()) << problem.toStdString();
        return folder;
    };
    const QString first = choose();
    const QString prefix = temp.filePath(QStringLiteral("quillmere-%1-").arg(::geteuid()));
    EXPECT_TRUE(first.startsWith(prefix)) << first.toStdString();
    EXPECT_EQ(first.size() - prefix.size(), 32) << "the name must be one nobody can guess";
    EXPECT_EQ(choose(), first) << "every launch must find the same folder";

    const struct Case {
        const char* name;
        std::function<bool(const QByteArray&)> prepare; // false: the case cannot be set up here
        bool used;
    } cases[] = {
        {"not there yet", [](const QByteArray&) { return true; }, true},
        {"ours, closed to others", [](const QByteArray& f) { return ::mkdir(f.constData(), 0700) == 0; },
         true},
        {"ours, open to others",
         [](const QByteArray& f) {
             return ::mkdir(f.constData(), 0755) == 0 && ::chmod(f.constData(), 0755) == 0;
         },
         false},
        {"a link to a folder of ours",
         [&](const QByteArray& f) {
             return ::symlink(QFile::encodeName(elsewhere.path()).constData(), f.constData()) == 0;
         },
         false},
        {"a file", [](const QByteArray& f) { return QFile(QFile::decodeName(f)).open(QIODevice::WriteOnly); },
         false},
        // Needs the right to give a folder away (root); skipped without it.
        {"another user's",
         [](const QByteArray& f) {
             return ::mkdir(f.constData(), 0700) == 0 && ::chown(f.constData(), 65534, 65534) == 0;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString current = choose();
        const QByteArray native = QFile::encodeName(current);
        ::unlink(native.constData());
        ::rmdir(native.constData());
        if (!c.prepare(native)) {
            std::printf("skipped \"%s\": cannot be set up as this user\n", c.name);
            continue;
        }
        const QString folder = choose();
        EXPECT_EQ(folder == current, c.used) << folder.toStdString();
        EXPECT_TRUE(folder.startsWith(prefix)) << folder.toStdString();
        struct stat status {};
        ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
        EXPECT_TRUE(S_ISDIR(status.st_mode));
        EXPECT_EQ(status.st_uid, ::geteuid());
        EXPECT_EQ(status.st_mode & 0777, 0700u);
        EXPECT_EQ(choose(), folder) << "later launches must find the new folder";
    }
    EXPECT_EQ(
        SingleInstance::runtimeFolder(QStringLiteral("/run/user/1000"), temp.path(), state.path(), nullptr),
        QStringLiteral("/run/user/1000"));
}

// Another user who makes every name they can know in the temporary folder before this user's first
// launch does not switch the one-instance check off.
TEST(SingleInstanceFolderTest, NamesAnotherUserCanTakeFirstDoNotSwitchTheCheckOff)
{
    QTemporaryDir temp;
    QTemporaryDir state;
    for (const QString& name : {QStringLiteral("quillmere-%1").arg(::geteuid()), QStringLiteral("quillmere"),
                                QStringLiteral("quillmere-%1-0").arg(::geteuid())}) {
        const QByteArray taken = QFile::encodeName(temp.filePath(name));
        if (::mkdir(taken.constData(), 0700) != 0 || ::chown(taken.constData(), 65534, 65534) != 0)
            GTEST_SKIP() << "giving a folder to another user needs root";
    }
    QString problem;
    const QString folder = SingleInstance::runtimeFolder(QString(), temp.path(), state.path(), &problem);
    ASSERT_FALSE(folder.isEmpty()) << problem.toStdString();
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &status), 0);
    EXPECT_EQ(status.st_uid, ::geteuid());
    // What keeps the name is this user's alone.
    const QString kept = QDir(state.path()).filePath(QStringLiteral("quillmere/runtime-folder"));
    ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

} // namespace
