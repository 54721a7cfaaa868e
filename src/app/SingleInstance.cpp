// SPDX-License-Identifier: GPL-3.0-or-later
#include "SingleInstance.h"
#include "SingleInstanceListener.h"

#include "platform/system/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

const QByteArray activateRequest = QByteArrayLiteral("activate\n");

// How often a waiting launch looks again: for a listener, for the lock, for an answer.
constexpr std::chrono::milliseconds pollInterval{10};
constexpr std::chrono::milliseconds lockPollInterval{50};

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// $XDG_STATE_HOME, else ~/.local/state: the user's own, where no one else can write.
QString standardStateFolder()
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    return state.startsWith(QLatin1Char('/')) ? state : QDir::homePath() + QStringLiteral("/.local/state");
}

// Why `folder` cannot hold our lock, after creating it when it was not there; empty when it can.
QString folderProblem(const QString& folder)
{
    const QByteArray native = QFile::encodeName(folder);
    struct stat status {};
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return errnoText();
    if (::lstat(native.constData(), &status) != 0)
        return errnoText();
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("not a folder");
    if (status.st_uid != ::geteuid())
        return QStringLiteral("owned by another user");
    if ((status.st_mode & 077) != 0)
        return QStringLiteral("open to other users");
    return {};
}

bool isFolderSecret(const QByteArray& secret)
{
    if (secret.size() != 32)
        return false;
    return std::all_of(secret.begin(), secret.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

QByteArray newFolderSecret()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
}

// The random part of the folder's name, kept in `path` (mode 0600) for every later launch. The
// first launch to keep one wins, so two first launches at once still meet. `replace` puts a new
// one in place of the kept one (someone else took its folder). Empty, with *problem set, when
// there is none to be had.
QByteArray folderSecret(const QString& path, bool replace, QString* problem)
{
    if (!replace) {
        QFile kept(path);
        if (kept.open(QIODevice::ReadOnly)) {
            const QByteArray secret = kept.read(64).trimmed();
            if (isFolderSecret(secret))
                return secret;
            replace = true; // damaged: a new one
        }
    }
    if (!QDir().mkpath(QFileInfo(path).path())) {
        *problem = QStringLiteral("cannot create %1").arg(QFileInfo(path).path());
        return {};
    }
    const QByteArray secret = newFolderSecret();
    const QByteArray native = QFile::encodeName(path);
    const QByteArray staged = native + '.' + secret;
    const int fd = ::open(staged.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        *problem = QStringLiteral("cannot write %1: %2").arg(QFile::decodeName(staged), errnoText());
        return {};
    }
    const QByteArray line = secret + '\n';
    const bool written = ::write(fd, line.constData(), std::size_t(line.size())) == line.size();
    ::close(fd);
    bool kept = false;
    if (written)
        kept = replace ? ::rename(staged.constData(), native.constData()) == 0
                       : ::link(staged.constData(), native.constData()) == 0;
    const int keepError = errno;
    ::unlink(staged.constData());
    if (kept)
        return secret;
    if (written && !replace && keepError == EEXIST)
        return folderSecret(path, false, problem); // another launch kept its own first
    *problem =
        QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(keepError)));
    return {};
}

} // namespace

SingleInstance::SingleInstance(QObject* parent) : SingleInstance(QString(), Clock::system(), parent)
{
    const QString folder = runtimeFolder(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation),
                                         QDir::tempPath(), standardStateFolder(), &m_folderProblem);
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
    stopListening(); // removes the socket before the lock goes, so no one finds it dead
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

QString SingleInstance::runtimeFolder(const QString& sessionFolder, const QString& tempFolder,
                                      const QString& stateFolder, QString* problem)
{
    if (!sessionFolder.isEmpty())
        return sessionFolder;
    // In the shared temporary folder, another user can create any name they can guess before we do:
    // then it is theirs (or a link), and a lock or socket in it theirs to see or to take. So the
    // name carries a random part that only this user can read.
    const QString secretPath = QDir(stateFolder).filePath(QStringLiteral("quillmere/runtime-folder"));
    QString folder;
    QString reason;
    // A second try only when someone else took the folder the kept name leads to.
    for (const bool replace : {false, true}) {
        const QByteArray secret = folderSecret(secretPath, replace, &reason);
        if (secret.isEmpty())
            break;
        folder = QDir(tempFolder)
                     .filePath(
                         QStringLiteral("quillmere-%1-%2").arg(::geteuid()).arg(QString::fromLatin1(secret)));
        reason = folderProblem(folder);
        if (reason.isEmpty())
            return folder;
    }
    if (problem) {
        *problem =
            folder.isEmpty()
                ? QStringLiteral("no runtime folder, and no name for one of our own: %1").arg(reason)
                : QStringLiteral("no runtime folder, and %1 cannot hold our lock: %2").arg(folder, reason);
    }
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
    switch (handOverOrLock()) {
    case HandOver::handedOver:
    case HandOver::unanswered:
        ::close(m_lockFd);
        m_lockFd = -1;
        return false;
    case HandOver::timedOut:
        // Better two instances than none: one that neither answers nor ends cannot be told apart
        // from one that hangs.
        qCWarning(lcApp).noquote() << QStringLiteral(
                                          "another instance holds %1 but takes no requests: running "
                                          "without the one-instance check")
                                          .arg(m_lockPath);
        ::close(m_lockFd);
        m_lockFd = -1;
        return true;
    case HandOver::locked:
        break;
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
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, &SingleInstance::stopListening);
    return true;
}

void SingleInstance::stopListening()
{
    delete m_listener;
    m_listener = nullptr;
}

bool SingleInstance::tryLock()
{
    return ::flock(m_lockFd, LOCK_EX | LOCK_NB) == 0;
}

SingleInstance::HandOver SingleInstance::handOverOrLock()
{
    // An instance holds the lock a moment before it listens, and stops listening a moment before
    // it lets go of the lock: either way, wait for one or the other.
    const Clock::TimePoint deadline = m_clock->now() + handOverDeadline;
    bool asked = false; // the request went unanswered: it is not sent again
    while (true) {
        if (tryLock()) {
            if (asked)
                qCWarning(lcApp) << "the running instance has ended: running instead";
            return HandOver::locked;
        }
        bool listening = false;
        if (!asked) {
            switch (sendRequest()) {
            case Request::answered:
                return HandOver::handedOver;
            case Request::unanswered:
                qCWarning(lcApp).noquote()
                    << QStringLiteral("the running instance did not answer within %1 ms")
                           .arg(answerDeadline.count());
                asked = true;
                listening = true;
                break;
            case Request::notListening:
                break;
            }
        } else if (const int probe = connectToListener(); probe >= 0 || errno == EAGAIN) {
            // Still there: a slow instance takes the request when it can, one that is going
            // closes its socket first and then lets go of the lock.
            if (probe >= 0)
                ::close(probe);
            listening = true;
        }
        if (m_clock->now() >= deadline) {
            if (!listening)
                return HandOver::timedOut;
            qCWarning(lcApp) << "the running instance is still there: leaving the request with it";
            return HandOver::unanswered;
        }
        m_clock->sleepFor(lockPollInterval);
    }
}

int SingleInstance::connectToListener() const
{
    const QByteArray path = QFile::encodeName(m_socketPath);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (std::size_t(path.size()) >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

SingleInstance::Request SingleInstance::sendRequest()
{
    const Clock::TimePoint deadline = m_clock->now() + answerDeadline;
    int fd = -1;
    // A full queue (EAGAIN) is a listener that is there but has more waiting than it takes in.
    while ((fd = connectToListener()) < 0) {
        if (errno != EAGAIN)
            return Request::notListening;
        if (m_clock->now() >= deadline)
            return Request::unanswered;
        m_clock->sleepFor(pollInterval);
    }
    Request result = Request::unanswered;
    qsizetype sent = 0;
    QByteArray answer;
    while (m_clock->now() < deadline) {
        if (sent < activateRequest.size()) {
            const ssize_t count = ::send(fd, activateRequest.constData() + sent,
                                         std::size_t(activateRequest.size() - sent), MSG_NOSIGNAL);
            if (count > 0)
                sent += count;
            else if (errno != EAGAIN && errno != EINTR)
                break; // closed before the request was out
        }
        if (sent == activateRequest.size()) {
            pollfd readable{fd, POLLIN, 0};
            if (::poll(&readable, 1, 0) > 0) {
                char bytes[16];
                const ssize_t count = ::recv(fd, bytes, sizeof bytes, 0);
                if (count == 0 || (count < 0 && errno != EAGAIN && errno != EINTR))
                    break; // closed without an answer: let go, or the instance is going
                if (count > 0)
                    answer.append(bytes, count);
                if (answer.contains('\n')) {
                    result = Request::answered;
                    break;
                }
                continue;
            }
        }
        m_clock->sleepFor(pollInterval);
    }
    ::close(fd);
    return result;
}
