// SPDX-License-Identifier: GPL-3.0-or-later
// One instance per session, within one process: each SingleInstance stands for a launch.

#include "SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

// Runs the event loop until `done` holds, up to a deadline.
template <typename Done> bool processEventsUntil(Done done)
{
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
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

    QTemporaryDir runtime;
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

} // namespace
