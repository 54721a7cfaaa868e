// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <unistd.h>

namespace ProcessTable {

namespace {

QString procPath(pid_t pid, const char* leaf)
{
    // procPath(42, "exe") gives "/proc/42/exe".
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(leaf));
}

// A /proc file is small; more than this is not what we expect to read.
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened, such as one for a process that has gone, reads as empty. The
    // read stops at 64 KiB.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(64 * 1024);
}

} // namespace

bool exists(pid_t pid)
{
    // Pids of 0 and below are answered false without touching /proc.
    return pid > 0 && QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

std::vector<pid_t> processIDs()
{
    std::vector<pid_t> pids;
    // Entries that are not numbers, such as "self", fail toInt and are skipped.
    for (const QString& name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const pid_t pid = pid_t(name.toInt(&ok));
        if (ok && pid > 0)
            pids.push_back(pid);
    }
    return pids;
}

std::optional<QString> executablePath(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    char buffer[PATH_MAX];
    const QByteArray link = procPath(pid, "exe").toLocal8Bit();
    // readlink does not add a terminating null. A length that fills the whole buffer may be cut
    // short, so it is rejected.
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof(buffer));
    if (length <= 0 || std::size_t(length) >= sizeof(buffer))
        return std::nullopt;
    QString path = QFile::decodeName(QByteArray(buffer, qsizetype(length)));
    // An executable replaced since the process started (an update) is still the process's own.
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

std::optional<QString> commandName(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const QByteArray commandLine = readSmallFile(procPath(pid, "cmdline"));
    // When there is no null byte, indexOf gives -1 and left(-1) keeps the whole text. A kernel
    // thread's empty cmdline gives none.
    const QByteArray first = commandLine.left(commandLine.indexOf('\0'));
    if (first.isEmpty())
        return std::nullopt;
    return QFile::decodeName(first);
}

std::optional<QString> flatpakID(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    return flatpakIDFromControlGroups(readSmallFile(procPath(pid, "cgroup")));
}

std::optional<QString> flatpakIDFromControlGroups(const QByteArray& text)
{
    // "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-flatpak-org.example.Player-4711.scope"
    const QByteArray prefix("app-flatpak-");
    const QByteArray suffix(".scope");
    for (const QByteArray& line : text.split('\n')) {
        // A line with no '/' gives -1 + 1 = 0, so the whole line is taken as the unit.
        const QByteArray unit = line.mid(line.lastIndexOf('/') + 1);
        if (!unit.startsWith(prefix) || !unit.endsWith(suffix))
            continue;
        const QByteArray idAndNumber = unit.mid(prefix.size(), unit.size() - prefix.size() - suffix.size());
        // The last dash is used, so ids that contain dashes survive: "org.example.Player-4711"
        // splits at the dash before "4711" and yields "org.example.Player". A dash at 0 would
        // leave an empty id.
        const qsizetype dash = idAndNumber.lastIndexOf('-');
        if (dash <= 0)
            continue;
        bool numeric = false;
        idAndNumber.mid(dash + 1).toULongLong(&numeric);
        if (numeric)
            return QString::fromUtf8(idAndNumber.left(dash));
    }
    return std::nullopt;
}

} // namespace ProcessTable
