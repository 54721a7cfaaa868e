// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file: whatever a file holds, the store opens it, keeps it aside when it cannot read
// it, takes a change, writes it and reads it back in a new store.

#include "QuietQtMessages.h"

#include "platform/system/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QJsonParseError error;
    const bool readable = bytes.trimmed().isEmpty() || (QJsonDocument::fromJson(bytes, &error).isObject() &&
                                                        error.error == QJsonParseError::NoError);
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
    }
    if (UserDefaults(path).value(QStringLiteral("Quillmere.fuzz")) != QVariant(true))
        std::abort(); // the change did not reach the file
    // The next input starts from an empty folder (an unreadable file was kept aside).
    QDir folder(dir.path());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(name);
    return 0;
}
