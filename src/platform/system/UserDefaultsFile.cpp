// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserDefaultsFile.h"

#include "platform/system/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString dataTag = QStringLiteral("$data");

QJsonValue toJson(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return QJsonArray::fromStringList(value.toStringList());
    case QMetaType::QByteArray:
        return QJsonObject{{dataTag, QString::fromLatin1(value.toByteArray().toBase64())}};
    default:
        return QJsonValue(QJsonValue::Undefined);
    }
}

// Values of a shape we never write are left out rather than guessed at.
QVariant fromJson(const QJsonValue& json)
{
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double:
        return json.toDouble();
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array: {
        QStringList list;
        for (const QJsonValue& item : json.toArray()) {
            if (!item.isString())
                return {};
            list.append(item.toString());
        }
        return list;
    }
    case QJsonValue::Object: {
        const QJsonObject object = json.toObject();
        if (object.size() != 1 || !object.value(dataTag).isString())
            return {};
        const auto decoded = QByteArray::fromBase64Encoding(object.value(dataTag).toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? QVariant(*decoded) : QVariant();
    }
    default:
        return {};
    }
}

QVariantMap fromJsonObject(const QJsonObject& object)
{
    QVariantMap values;
    for (auto it = object.begin(); it != object.end(); ++it) {
        QVariant value = fromJson(it.value());
        if (value.isValid())
            values.insert(it.key(), value);
    }
    return values;
}

QByteArray toJsonText(const QVariantMap& values)
{
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QJsonValue value = toJson(it.value());
        if (!value.isUndefined())
            object.insert(it.key(), value);
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// The file itself when it is a link (a settings folder kept elsewhere stays linked).
QString writtenPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

QString savingPath(const QString& path)
{
    return writtenPath(path) + QStringLiteral(".saving");
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The whole file when it is a regular file of at most `limit` bytes; none for anything else. Opens
// without blocking, so a FIFO or a device at the path is refused at once instead of waiting for a
// writer that may never come.
std::optional<QByteArray> readBounded(const QByteArray& path, qint64 limit, bool* absent)
{
    *absent = false;
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *absent = errno == ENOENT || errno == ENOTDIR;
        return std::nullopt;
    }
    struct stat status {};
    std::optional<QByteArray> bytes;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= limit) {
        bytes.emplace();
        bytes->reserve(qsizetype(status.st_size));
        // The file may have grown since fstat: the bound holds for what is read.
        char chunk[1 << 16];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || bytes->size() + n > limit) {
                bytes.reset();
                break;
            }
            if (n == 0)
                break;
            bytes->append(chunk, n);
        }
    }
    ::close(fd);
    return bytes;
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

} // namespace

UserDefaultsFile::UserDefaultsFile(QString path) : m_path(std::move(path)) {}

UserDefaultsFile::Reading UserDefaultsFile::read() const
{
    bool absent = false;
    const std::optional<QByteArray> bytes = readBounded(QFile::encodeName(m_path), maximumSize, &absent);
    if (absent || (bytes && bytes->trimmed().isEmpty()))
        return {};
    if (bytes) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
        if (error.error == QJsonParseError::NoError && document.isObject())
            return {fromJsonObject(document.object()), false};
    }

    // Never overwrite what we cannot read: it may be the user's settings, damaged or edited by
    // hand, and worth recovering.
    const QString aside = moveAside();
    if (aside.isEmpty()) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("settings file %1 is unreadable and could not be kept aside").arg(m_path);
        return {std::nullopt, true};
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

bool UserDefaultsFile::write(const QVariantMap& values, QString* failure) const
{
    const QString target = writtenPath(m_path);
    const QString saving = target + QStringLiteral(".saving");
    const QByteArray savingName = QFile::encodeName(saving);
    const QByteArray targetName = QFile::encodeName(target);
    const QByteArray bytes = toJsonText(values);

    // Not blocking and not following a link: whatever stands at FILE.saving, the write fails
    // rather than waits or lands elsewhere.
    const int fd = ::open(savingName.constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        *failure = QStringLiteral("%1: %2").arg(saving, systemReason(errno));
        return false;
    }
    struct stat targetStatus {};
    if (::stat(targetName.constData(), &targetStatus) == 0)
        ::fchmod(fd, targetStatus.st_mode & 07777);
    int error = writeAll(fd, bytes) && ::fsync(fd) == 0 ? 0 : errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    QString failedPath = saving;
    if (error == 0 && ::rename(savingName.constData(), targetName.constData()) != 0) {
        error = errno;
        failedPath = target;
    }
    if (error != 0) {
        *failure = QStringLiteral("%1: %2").arg(failedPath, systemReason(error));
        ::unlink(savingName.constData());
        return false;
    }
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

void UserDefaultsFile::removeLeftovers() const
{
    QFile::remove(savingPath(m_path));
    QFile::remove(m_path + QStringLiteral(".lock"));
    QFile::remove(writtenPath(m_path) + QStringLiteral(".lock"));
}
