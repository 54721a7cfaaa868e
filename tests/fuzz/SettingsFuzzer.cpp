// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: whatever a file holds, the store opens it, keeps it aside when it cannot read
// it, takes a change, writes it from what it holds and reads it back in a new store, every value
// as it was. The same text in a file the settings path links to is written through the link only
// when rewriting it loses nothing; else it stays as it was.

#include "QuietQtMessages.h"

#include "platform/system/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

// Said here apart from the store's own reader: a value of a shape the store writes.
bool isSettingsValue(const QJsonValue& value)
{
    if (value.isBool() || value.isDouble() || value.isString())
        return true;
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(),
                           [](const QJsonValue& item) { return item.isString(); });
    }
    if (!value.isObject())
        return false;
    const QJsonObject object = value.toObject();
    return object.size() == 1 && object.value(QStringLiteral("$data")).isString() &&
           QByteArray::fromBase64Encoding(object.value(QStringLiteral("$data")).toString().toLatin1(),
                                          QByteArray::AbortOnBase64DecodingErrors);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void emptyFolder(const QString& path)
{
    QDir folder(path);
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System))
        folder.remove(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    writeFile(path, bytes);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    const bool empty = bytes.trimmed().isEmpty();
    const bool readable = empty || (document.isObject() && error.error == QJsonParseError::NoError);
    const QJsonObject object = document.object();
    const bool onlySettings =
        empty || (readable && std::all_of(object.begin(), object.end(), isSettingsValue));
    {
        UserDefaults defaults(path);
        QFile aside(path + QStringLiteral(".unreadable"));
        if (aside.exists() == readable)
            std::abort(); // a readable file moved, or an unreadable one left to be overwritten
        if (!readable && (!aside.open(QIODevice::ReadOnly) || aside.readAll() != bytes))
            std::abort(); // kept aside, but not as it was
        defaults.setValue(QStringLiteral("Quillmere.fuzz"), true);
        if (!defaults.synchronize() || defaults.value(QStringLiteral("Quillmere.fuzz")) != QVariant(true))
            std::abort();
        UserDefaults reread(path);
        for (auto it = object.begin(); readable && it != object.end(); ++it) {
            if (it.key() != QStringLiteral("Quillmere.fuzz") &&
                reread.value(it.key()) != defaults.value(it.key()))
                std::abort(); // a value read from the file did not reach the new one as it was
        }
    }
    if (UserDefaults(path).value(QStringLiteral("Quillmere.fuzz")) != QVariant(true))
        std::abort(); // the change did not reach the file
    emptyFolder(dir.path());

    // The settings path links to a file that holds the input.
    const QString target = dir.filePath(QStringLiteral("linked/settings.json"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    writeFile(target, bytes);
    if (!QFile::link(target, path))
        std::abort();
    {
        UserDefaults defaults(path);
        defaults.setValue(QStringLiteral("Quillmere.fuzz"), true);
        const bool written = defaults.synchronize();
        if (readable && written != onlySettings)
            std::abort(); // written through the link though that loses values, or refused though not
        if (readable && !onlySettings && contents(target) != bytes)
            std::abort(); // the linked file was changed
        if (!readable && contents(target) != bytes)
            std::abort(); // an unreadable linked file is kept aside by its link, never rewritten
        if (written && (!QFileInfo(path).isSymLink()) == readable)
            std::abort(); // the link is kept exactly when what it names is read
    }
    if (onlySettings && UserDefaults(path).value(QStringLiteral("Quillmere.fuzz")) != QVariant(true))
        std::abort();
    emptyFolder(dir.path());
    emptyFolder(QFileInfo(target).absolutePath());
    return 0;
}
