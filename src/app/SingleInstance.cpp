// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"

#include "platform/system/Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QByteArray activateRequest = QByteArrayLiteral("activate\n");

// A running instance may hold the lock a moment before it listens; wait that long for it, no more.
constexpr int handOverMilliseconds = 5000;

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : SingleInstance(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation), parent)
{
}

SingleInstance::SingleInstance(const QString& runtimeDir, QObject* parent)
    : QObject(parent), m_lockPath(QDir(runtimeDir).filePath(QStringLiteral("quillmere.lock"))),
      m_socketPath(QDir(runtimeDir).filePath(QStringLiteral("quillmere.socket")))
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close(); // removes the socket before the lock goes, so no one finds it dead
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleInstance::claim()
{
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
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::readRequests);
    if (!m_server->listen(m_socketPath)) {
        qCWarning(lcApp).noquote() << QStringLiteral(
                                          "cannot listen on %1: %2: later launches will not reach us")
                                          .arg(m_socketPath, m_server->errorString());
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

void SingleInstance::readRequests()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto read = [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > activateRequest.size())
                    socket->abort(); // not a request of ours
                return;
            }
            if (socket->readLine() == activateRequest)
                Q_EMIT activationRequested();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        read();
    }
}
