// SPDX-License-Identifier: GPL-3.0-or-later
#include "UserDefaults.h"

#include "platform/system/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <fcntl.h>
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

// Moves the file to the first free FILE.unreadable, FILE.unreadable-2, ...; the new path, or
// empty when it could not be moved.
QString moveAside(const QString& path)
{
    const QString base = path + QStringLiteral(".unreadable");
    for (int n = 1; n <= 100; ++n) {
        const QString aside = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
        if (QFileInfo(aside).exists() || QFileInfo(aside).isSymLink())
            continue;
        return QFile::rename(path, aside) ? aside : QString();
    }
    return {};
}

void syncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes beside the file, makes sure the bytes are on the disk, then renames over the file: a
// crash at any point leaves either the old file or the new one.
bool writeAtomically(const QString& path, const QByteArray& bytes)
{
    const QString target = writtenPath(path);
    QFile file(savingPath(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    bool written = file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
    if (QFileInfo::exists(target))
        file.setPermissions(QFile::permissions(target));
    file.close();
    written =
        written && file.error() == QFileDevice::NoError &&
        ::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(target).constData()) == 0;
    if (!written) {
        file.remove();
        return false;
    }
    syncFolder(QFileInfo(target).absolutePath());
    return true;
}

} // namespace

namespace {

QString& standardFilePath()
{
    static QString path;
    return path;
}

} // namespace

UserDefaults::UserDefaults(const QString& filePath) : m_filePath(filePath)
{
    QDir().mkpath(QFileInfo(filePath).absolutePath());
    // Ours alone to write (one program per session): what a killed write left is stale.
    QFile::remove(savingPath(filePath));
    QFile::remove(filePath + QStringLiteral(".lock"));
    QFile::remove(writtenPath(filePath) + QStringLiteral(".lock"));
    m_values = readFile().value_or(QVariantMap());
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard()
{
    static UserDefaults defaults([] {
        if (!standardFilePath().isEmpty())
            return standardFilePath();
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/quillmere/defaults.json");
    }());
    return defaults;
}

void UserDefaults::setStandardFilePath(const QString& filePath)
{
    standardFilePath() = filePath;
}

QString UserDefaults::filePath() const
{
    return m_filePath;
}

bool UserDefaults::contains(const QString& key) const
{
    return m_values.contains(key);
}

QVariant UserDefaults::value(const QString& key) const
{
    return m_values.value(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    write(key, value);
}

void UserDefaults::remove(const QString& key)
{
    write(key, QVariant());
}

void UserDefaults::reload()
{
    if (auto values = readFile())
        m_values = std::move(*values);
}

bool UserDefaults::lastWriteSucceeded() const
{
    return m_lastWriteSucceeded;
}

std::optional<QVariantMap> UserDefaults::readFile()
{
    QFile file(m_filePath);
    if (!file.exists())
        return std::nullopt;
    QByteArray bytes;
    bool readable = file.open(QIODevice::ReadOnly);
    if (readable) {
        bytes = file.readAll();
        readable = file.error() == QFileDevice::NoError;
        file.close();
    }
    if (readable && bytes.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = readable ? QJsonDocument::fromJson(bytes, &error) : QJsonDocument();
    if (readable && error.error == QJsonParseError::NoError && document.isObject())
        return fromJsonObject(document.object());

    // Never overwrite what we cannot read: it may be the user's settings, damaged or edited by
    // hand, and worth recovering.
    const QString aside = moveAside(m_filePath);
    if (aside.isEmpty()) {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("settings file %1 is unreadable and could not be kept aside").arg(m_filePath);
    } else {
        qCWarning(lcPlatform).noquote()
            << QStringLiteral("settings file %1 is unreadable: kept it as %2 and started afresh")
                   .arg(m_filePath, aside);
    }
    return std::nullopt;
}

void UserDefaults::write(const QString& key, const QVariant& value)
{
    // Whatever the disk holds now, else (no file, an empty or an unreadable one) what we hold.
    QVariantMap values = readFile().value_or(m_values);
    if (value.isValid())
        values.insert(key, value);
    else
        values.remove(key);
    m_values = std::move(values);
    m_lastWriteSucceeded = writeAtomically(m_filePath, toJsonText(m_values));
}
