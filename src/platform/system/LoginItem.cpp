// SPDX-License-Identifier: GPL-3.0-or-later
#include "LoginItem.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

// Both paths are read on every call, so a changed XDG_CONFIG_HOME takes effect on the next one.
LoginItem LoginItem::mainApp()
{
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return LoginItem(configHome + QStringLiteral("/autostart/quillmere.desktop"),
                     QCoreApplication::applicationFilePath());
}

LoginItem::LoginItem(const QString& entryPath, const QString& programPath)
    : m_entryPath(entryPath), m_programPath(programPath)
{
}

QString LoginItem::execValue(const QString& programPath)
{
    // Inside a quoted argument only ", `, $ and \ need a backslash; "%" would start a field code.
    QString quoted = QStringLiteral("\"");
    // Example: /opt/50%/q$ becomes "/opt/50%%/q\$" after this pass, and the second pass turns it
    // into "/opt/50%%/q\\$".
    for (QChar c : programPath) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') {
            quoted += u'\\';
        } else if (c == u'%') {
            // Doubled to "%%" so that no Exec field code is formed.
            quoted += u'%';
        }
        quoted += c;
    }
    quoted += u'"';

    // The value is a desktop-entry string as well, unescaped before the quoting is read.
    QString value;
    // Must run after the quoting: a reader unescapes the string first, then reads the quotes, so
    // doing it in the other order would lose backslashes.
    for (QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        default:
            value += c;
        }
    }
    return value;
}

std::optional<QString> LoginItem::registerItem() const
{
    // Refuses before touching the disk, so no entry with an empty Exec is written.
    if (m_programPath.isEmpty()) {
        return QStringLiteral("The program's location is unknown.");
    }
    const QString folder = QFileInfo(m_entryPath).absolutePath();
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        return QStringLiteral("Could not create the folder %1.").arg(folder);
    }
    // QSaveFile writes to a temporary file and replaces the entry only on commit, so a failure
    // leaves any earlier entry as it was.
    QSaveFile file(m_entryPath);
    if (!file.open(QIODevice::WriteOnly)) {
        return QStringLiteral("Could not write %1: %2").arg(m_entryPath, file.errorString());
    }
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=Quillmere\n"
                                         "Exec=%1\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(execValue(m_programPath));
    file.write(entry.toUtf8());
    // Write errors surface here, since commit() fails when any write failed.
    if (!file.commit()) {
        return QStringLiteral("Could not write %1: %2").arg(m_entryPath, file.errorString());
    }
    return std::nullopt;
}

std::optional<QString> LoginItem::unregisterItem() const
{
    const QFileInfo entry(m_entryPath);
    // exists() follows links, so a dangling link reports false; isSymLink() still catches it, and
    // it gets removed.
    if (!entry.exists() && !entry.isSymLink()) {
        return std::nullopt;
    }
    QFile file(m_entryPath);
    // A failure reports the path with the system's reason, for the caller to log.
    if (!file.remove()) {
        return QStringLiteral("Could not remove %1: %2").arg(m_entryPath, file.errorString());
    }
    return std::nullopt;
}
