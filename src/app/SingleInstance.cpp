// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"
#include "SingleInstanceListener.h"

#include "platform/system/Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

const QByteArray activateRequest = QByteArrayLiteral("activate\n");

// A running instance may hold the lock a moment before it listens; wait that long for it, no more.
constexpr int handOverMilliseconds = 5000;

} // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(QString(), Clock::system(), parent)
{
    const QString folder = runtimeFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                                         QDir::tempPath(), &m_folderProblem);
    if (!folder.isEmpty()) {
        m_lockPath = QDir(folder).filePath(QStringLiteral("quillmere.lock"));
        m_socketPath = QDir(folder).filePath(QStringLiteral("quillmere.socket"));
    }
}

SingleInstance::SingleInstance(const QString& runtimeDir, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock))
{
    if (!runtimeDir.isEmpty()) {
        m_lockPath = QDir(runtimeDir).filePath(QStringLiteral("quillmere.lock"));
        m_socketPath = QDir(runtimeDir).filePath(QStringLiteral("quillmere.socket"));
    }
}

SingleInstance::~SingleInstance()
{
    delete m_listener; // removes the socket before the lock goes, so no one finds it dead
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::runtimeFolder(const QString& sessionFolder, const QString& tempFolder,
                                      QString* problem)
{
    if (!sessionFolder.isEmpty())
        return sessionFolder;
    // Another user can create this name before us in a shared temporary folder: then it is theirs
    // (or a link), and a lock or socket in it would be theirs to see or to take.
    const QString folder = QDir(tempFolder).filePath(QStringLiteral("quillmere-%1").arg(::geteuid()));
    const QByteArray native = QFile::encodeName(folder);
    struct stat status {};
    QString reason;
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (::lstat(native.constData(), &status) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    else if (!S_ISDIR(status.st_mode))
        reason = QStringLiteral("not a folder");
    else if (status.st_uid != ::geteuid())
        reason = QStringLiteral("owned by another user");
    else if ((status.st_mode & 077) != 0)
        reason = QStringLiteral("open to other users");
    if (reason.isEmpty())
        return folder;
    *problem = QStringLiteral("no runtime folder, and %1 cannot hold our lock: %2").arg(folder, reason);
    return {};
}

bool SingleInstance::claim()
{
    if (m_lockPath.isEmpty()) {
        // Better two instances than none.
        qCWarning(lcApp).noquote()
            << QStringLiteral("%1: running without the one-instance check").arg(m_folderProblem);
        return true;
    }
    m_lockFd = ::open(QFile::encodeName(m_lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lockFd < 0) {
        // Better two instances than none: without a lock nobody can tell, so run.
        qCWarning(lcApp).noquote()
            << QStringLiteral("cannot open %1: running without the one-instance check").arg(m_lockPath);
        return true;
    }
    if (::flock(m_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
        if (!handOverToRunningInstance())
            qCWarning(lcApp) << "another instance is running but did not take the request";
        return false;
    }

    // We hold the lock, so a socket still there is a crashed instance's.
    ::unlink(QFile::encodeName(m_socketPath).constData());
    m_listener = new SingleInstanceListener(m_clock, this);
    connect(m_listener, &SingleInstanceListener::lineReceived, this, [this](const QByteArray& line) {
        if (line == activateRequest)
            Q_EMIT activationRequested();
    });
    if (QString error; !m_listener->listen(m_socketPath, &error)) {
        qCWarning(lcApp).noquote() << QStringLiteral(
                                          "cannot listen on %1: %2: later launches will not reach us")
                                          .arg(m_socketPath, error);
    }
    return true;
}

bool SingleInstance::handOverToRunningInstance() const
{
    const QDeadlineTimer deadline(handOverMilliseconds);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            // The running instance may be busy on its main thread: the request waits in the
            // socket for it, and this launch need not wait for an answer.
            socket.write(activateRequest);
            const bool written = socket.waitForBytesWritten(int(deadline.remainingTime()));
            socket.disconnectFromServer();
            return written;
        }
        QThread::msleep(50); // not listening yet: poll again until the deadline
    }
    return false;
}
