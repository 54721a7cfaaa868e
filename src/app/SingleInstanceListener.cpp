// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstanceListener.h"

#include "platform/system/Log.h"

#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Longer than any request of ours: a client sending more without a line feed is not one.
constexpr qint64 maxLineBytes = 256;

// The answer to a line: the request was taken.
const QByteArray answerLine = QByteArrayLiteral("ok\n");

bool isOutOfDescriptors(int error)
{
    return error == EMFILE || error == ENFILE || error == ENOBUFS || error == ENOMEM;
}

int openSpareDescriptor()
{
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

} // namespace

SingleInstanceListener::SingleInstanceListener(std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)), m_deadlineTimer(new QTimer(this))
{
    m_deadlineTimer->setSingleShot(true);
    connect(m_deadlineTimer, &QTimer::timeout, this, [this] {
        dropLateClients();
        armDeadlineTimer();
    });
}

SingleInstanceListener::~SingleInstanceListener()
{
    delete m_notifier;
    if (m_listenFd >= 0) {
        ::close(m_listenFd);
        ::unlink(QFile::encodeName(m_path).constData());
    }
    if (m_spareFd >= 0)
        ::close(m_spareFd);
}

bool SingleInstanceListener::listen(const QString& path, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(native.size()) >= sizeof address.sun_path) {
        *error = QStringLiteral("the path is too long for a socket");
        return false;
    }
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(native.constData(), 0600) != 0 || ::listen(fd, SOMAXCONN) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        return false;
    }
    m_path = path;
    m_listenFd = fd;
    m_spareFd = openSpareDescriptor();
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstanceListener::acceptPending);
    return true;
}

void SingleInstanceListener::acceptPending()
{
    while (true) {
        dropLateClients();
        if (m_clients.size() >= maxClients) {
            updateAccepting(); // the rest wait in the queue until a client leaves
            return;
        }
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            admit(fd);
        } else if (errno == EINTR || errno == ECONNABORTED) {
            continue;
        } else if (isOutOfDescriptors(errno)) {
            tellOutOfDescriptors(errno);
            if (!m_clients.empty()) {
                // The one waiting longest has had more time to speak than the newcomer.
                drop(m_clients.front().socket);
                continue;
            }
            // The kernel says so before it looks at the queue: go on only while there was one.
            if (!refuseOneConnection())
                return;
        } else {
            return; // nothing more waiting
        }
    }
}

void SingleInstanceListener::tellOutOfDescriptors(int error)
{
    if (m_toldOutOfDescriptors)
        return;
    m_toldOutOfDescriptors = true;
    qCWarning(lcApp).noquote() << QStringLiteral(
                                      "%1: out of file descriptors (%2): waiting launches are let go "
                                      "early; still listening")
                                      .arg(m_path, QString::fromLocal8Bit(std::strerror(error)));
}

bool SingleInstanceListener::refuseOneConnection()
{
    bool refused = false;
    if (m_spareFd >= 0) {
        ::close(m_spareFd);
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        refused = fd >= 0;
        if (refused)
            ::close(fd);
        m_spareFd = openSpareDescriptor();
    }
    if (m_spareFd < 0) {
        // Nothing to take the connection off the queue with: wait until a client of ours leaves
        // or a deadline passes, rather than being woken for it over and over.
        m_waitingForDescriptor = true;
        updateAccepting();
        QTimer::singleShot(requestDeadline, this, [this] {
            m_waitingForDescriptor = false;
            updateAccepting();
        });
        return false;
    }
    return refused;
}

void SingleInstanceListener::admit(int descriptor)
{
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState, QIODevice::ReadOnly)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    m_clients.push_back({socket, m_clock->now() + requestDeadline});
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readLine(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { drop(socket); });
    if (!m_deadlineTimer->isActive())
        armDeadlineTimer();
    readLine(socket); // it may have said its line already
}

void SingleInstanceListener::readLine(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > maxLineBytes)
            drop(socket); // not a request of ours
        return;
    }
    const QByteArray line = socket->readLine(maxLineBytes + 1);
    // Straight to the descriptor, which is ours to write and never blocks: a client that has gone
    // simply does not read it.
    [[maybe_unused]] const auto sent = ::send(int(socket->socketDescriptor()), answerLine.constData(),
                                              std::size_t(answerLine.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    drop(socket);
    Q_EMIT lineReceived(line);
}

void SingleInstanceListener::drop(QLocalSocket* socket)
{
    const auto it = std::find_if(m_clients.begin(), m_clients.end(),
                                 [socket](const Client& client) { return client.socket == socket; });
    if (it == m_clients.end())
        return;
    m_clients.erase(it);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
    if (m_notifier && m_spareFd < 0)
        m_spareFd = openSpareDescriptor(); // the descriptor just freed
    if (m_spareFd >= 0)
        m_waitingForDescriptor = false;
    updateAccepting();
}

void SingleInstanceListener::updateAccepting()
{
    if (m_notifier)
        m_notifier->setEnabled(!m_waitingForDescriptor && m_clients.size() < maxClients);
}

void SingleInstanceListener::dropLateClients()
{
    const Clock::TimePoint now = m_clock->now();
    while (!m_clients.empty() && m_clients.front().deadline <= now)
        drop(m_clients.front().socket);
}

void SingleInstanceListener::armDeadlineTimer()
{
    if (m_clients.empty())
        return;
    const auto remaining =
        std::chrono::ceil<std::chrono::milliseconds>(m_clients.front().deadline - m_clock->now());
    m_deadlineTimer->start(std::max(remaining, std::chrono::milliseconds(0)));
}
