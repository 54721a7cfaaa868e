// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserDefaultsFile.h"

#include "platform/system/Log.h"
#include "platform/system/UserDefaultsFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

UserDefaultsFile::Identity identityOf(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size, status.st_mtim};
}

struct RawFile {
    enum Outcome {
        Read,
        Absent,
        // Something that is no settings file stands at the path: a folder, a FIFO, a device, a
        // file past the size limit, a loop of links.
        NotASettingsFile,
        // Nothing is known of the file: the system could not open or read it now.
        Failed,
    };
    Outcome outcome = Absent;
    QByteArray bytes;
    UserDefaultsFile::Identity identity;
    int error = 0;
};

RawFile::Outcome outcomeOfOpening(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return RawFile::Absent;
    case ELOOP:
    case ENXIO:
    case ENODEV:
        return RawFile::NotASettingsFile;
    default:
        // No descriptor or memory left, an I/O error, no permission: the file may be good.
        return RawFile::Failed;
    }
}

// The whole file when it is a regular file of at most `limit` bytes. Opens without blocking, so a
// FIFO or a device at the path is refused at once instead of waiting for a writer that may never
// come.
RawFile readBounded(const QByteArray& path, qint64 limit,
                    const std::function<int(UserDefaultsFile::Step)>& fault)
{
    RawFile file;
    const int injected = fault ? fault(UserDefaultsFile::Step::OpenToRead) : 0;
    const int fd = injected ? -1 : ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        file.error = injected ? injected : errno;
        file.outcome = outcomeOfOpening(file.error);
        return file;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        file.error = errno;
        file.outcome = RawFile::Failed;
    } else if (!S_ISREG(status.st_mode) || status.st_size > limit) {
        file.outcome = RawFile::NotASettingsFile;
    } else {
        file.outcome = RawFile::Read;
        file.identity = identityOf(status);
        file.bytes.reserve(qsizetype(status.st_size));
        // The file may have grown since fstat: the bound holds for what is read.
        char chunk[1 << 16];
        for (;;) {
            const int failed = fault ? fault(UserDefaultsFile::Step::Read) : 0;
            const ssize_t n = failed ? -1 : ::read(fd, chunk, sizeof chunk);
            const int error = failed ? failed : errno;
            if (n < 0 && error == EINTR)
                continue;
            if (n < 0) {
                file.outcome = RawFile::Failed;
                file.error = error;
                break;
            }
            if (file.bytes.size() + n > limit) {
                file.outcome = RawFile::NotASettingsFile;
                break;
            }
            if (n == 0)
                break;
            file.bytes.append(chunk, n);
        }
    }
    ::close(fd);
    if (file.outcome != RawFile::Read)
        file.bytes.clear();
    return file;
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, std::size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        written += n;
    }
    return true;
}

const QString savingSuffix = QStringLiteral(".saving");
// FILE.saving-<8 hex digits>: where a write goes when something else stands at FILE.saving.
constexpr int ownSavingDigits = 8;

bool isOwnSavingName(const QString& name, const QString& fileName)
{
    const QString prefix = fileName + savingSuffix + QLatin1Char('-');
    if (!name.startsWith(prefix) || name.size() != prefix.size() + ownSavingDigits)
        return false;
    for (qsizetype i = prefix.size(); i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return false;
    }
    return true;
}

// Removes `path` when it is a regular file; a folder or anything else there was not made by us.
void removeRegularFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(name.constData(), &status) == 0 && S_ISREG(status.st_mode))
        ::unlink(name.constData());
}

} // namespace

bool UserDefaultsFile::Identity::operator==(const Identity& other) const
{
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

UserDefaultsFile::UserDefaultsFile(QString path, qint64 sizeLimit, StepFault fault)
    : m_path(std::move(path)), m_sizeLimit(sizeLimit), m_fault(std::move(fault))
{
}

UserDefaultsFile::Place UserDefaultsFile::place() const
{
    Place place;
    place.path = m_path;
    struct stat status {};
    if (::lstat(QFile::encodeName(m_path).constData(), &status) != 0)
        return place;
    if (!S_ISLNK(status.st_mode)) {
        place.identity = identityOf(status);
        return place;
    }
    // A link to nothing is replaced by our file: where it points may be any folder at all.
    const QString target = QFileInfo(m_path).canonicalFilePath();
    if (target.isEmpty())
        return place;
    place.path = target;
    place.throughLink = true;
    if (::stat(QFile::encodeName(target).constData(), &status) == 0)
        place.identity = identityOf(status);
    return place;
}

UserDefaultsFile::Reading UserDefaultsFile::read() const
{
    Reading reading;
    const QByteArray name = QFile::encodeName(m_path);
    struct stat linkStatus {};
    reading.throughLink = ::lstat(name.constData(), &linkStatus) == 0 && S_ISLNK(linkStatus.st_mode);
    const RawFile file = readBounded(name, m_sizeLimit, m_fault);
    switch (file.outcome) {
    case RawFile::Absent:
        return {};
    case RawFile::Failed:
        reading.failure = QStringLiteral("%1: %2").arg(m_path, systemReason(file.error));
        return reading;
    case RawFile::Read: {
        reading.identity = file.identity;
        if (file.bytes.trimmed().isEmpty())
            return reading;
        UserDefaultsFormat::Parsed parsed = UserDefaultsFormat::parse(file.bytes);
        if (parsed.values) {
            reading.values = std::move(parsed.values);
            reading.holdsOtherShapes = parsed.holdsOtherShapes;
            return reading;
        }
        break;
    }
    case RawFile::NotASettingsFile:
        break;
    }

    // Never overwrite what we cannot read: it may be the user's settings, damaged or edited by
    // hand, and worth recovering.
    const QString aside = moveAside();
    if (aside.isEmpty()) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("settings file %1 is unreadable and could not be kept aside").arg(m_path);
        Reading leftInPlace;
        leftInPlace.unreadableLeftInPlace = true;
        return leftInPlace;
    }
    qCWarning(lcPlatform).noquote() << QStringLiteral(
                                           "settings file %1 is unreadable: kept it as %2 and started afresh")
                                           .arg(m_path, aside);
    return {};
}

QString UserDefaultsFile::moveAside() const
{
    const QString base = m_path + QStringLiteral(".unreadable");
    for (int n = 1; n > 0; ++n) {
        const QString aside = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        if (QFileInfo::exists(aside) || QFileInfo(aside).isSymLink())
            continue;
        return QFile::rename(m_path, aside) ? aside : QString();
    }
    return {};
}

int UserDefaultsFile::createSaving(const QString& target, QString* saving) const
{
    // A new file each time, never one that was there (O_EXCL, which also refuses a link): what
    // stands at FILE.saving may be a folder, a link, another program's file beside a linked
    // target, or another store's write under way.
    constexpr int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    *saving = target + savingSuffix;
    int fd = ::open(QFile::encodeName(*saving).constData(), flags, 0666);
    for (int attempt = 0; fd < 0 && errno == EEXIST && attempt < 64; ++attempt) {
        *saving = target + savingSuffix +
                  QStringLiteral("-%1").arg(QRandomGenerator::global()->generate(), ownSavingDigits, 16,
                                            QLatin1Char('0'));
        fd = ::open(QFile::encodeName(*saving).constData(), flags, 0666);
    }
    return fd;
}

std::optional<UserDefaultsFile::Identity> UserDefaultsFile::write(const Place& place, const QByteArray& text,
                                                                  QString* failure) const
{
    const QString& target = place.path;
    const QByteArray targetName = QFile::encodeName(target);
    QString saving;
    const int injected = failedStep(Step::OpenToWrite);
    const int fd = injected ? -1 : createSaving(target, &saving);
    if (fd < 0) {
        *failure = QStringLiteral("%1: %2").arg(saving.isEmpty() ? target + savingSuffix : saving,
                                                systemReason(injected ? injected : errno));
        return std::nullopt;
    }
    const QByteArray savingName = QFile::encodeName(saving);
    struct stat status {};
    if (::stat(targetName.constData(), &status) == 0)
        ::fchmod(fd, status.st_mode & 07777);
    int error = failedStep(Step::Write);
    if (error == 0 && !(writeAll(fd, text) && ::fsync(fd) == 0))
        error = errno;
    Identity written;
    if (error == 0) {
        if (::fstat(fd, &status) == 0)
            written = identityOf(status);
        else
            error = errno;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    QString failedPath = saving;
    if (error == 0) {
        error = failedStep(Step::Rename);
        if (error == 0 && ::rename(savingName.constData(), targetName.constData()) != 0)
            error = errno;
        failedPath = target;
    }
    if (error != 0) {
        *failure = QStringLiteral("%1: %2").arg(failedPath, systemReason(error));
        ::unlink(savingName.constData());
        return std::nullopt;
    }
    syncFolder(QFileInfo(target).absolutePath());
    return written;
}

void UserDefaultsFile::removeLeftovers() const
{
    removeRegularFile(m_path + savingSuffix);
    QFile::remove(m_path + QStringLiteral(".lock"));
    const QFileInfo file(m_path);
    const QDir folder = file.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (isOwnSavingName(name, file.fileName()))
            removeRegularFile(folder.filePath(name));
    }
}
