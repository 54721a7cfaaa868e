// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessLoad.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <unistd.h>

namespace pwbench {

namespace {

// A /proc stat file: the command name (between the first "(" and the last ")", since it may hold
// either) and the fields after it, the state being field 0. False when it cannot be read.
bool readStat(const QString& path, QByteArray* command, QList<QByteArray>* fields)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    if (open < 0 || close < open)
        return false;
    *command = stat.mid(open + 1, close - open - 1);
    *fields = stat.mid(close + 2).split(' ');
    return true;
}

// utime + stime from a stat file's fields (the twelfth and thirteenth after the command), in seconds.
double cpuSeconds(const QList<QByteArray>& fields)
{
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

} // namespace

// utime + stime of a process, in seconds; -1 when it cannot be read.
double cpuSeconds(qint64 pid)
{
    QByteArray command;
    QList<QByteArray> fields;
    if (!readStat(pid == 0 ? QStringLiteral("/proc/self/stat") : QStringLiteral("/proc/%1/stat").arg(pid),
                  &command, &fields) ||
        fields.size() < 13)
        return -1;
    return cpuSeconds(fields);
}

// utime + stime of this process's threads, in seconds: the main thread (the engine's loops, the
// listeners) as "main", the others (PipeWire's data thread, the backend's loop) by name and id.
std::map<QString, double> threadSeconds()
{
    std::map<QString, double> threads;
    for (const QString& tid :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QByteArray command;
        QList<QByteArray> fields;
        if (!readStat(QStringLiteral("/proc/self/task/%1/stat").arg(tid), &command, &fields) ||
            fields.size() < 13)
            continue;
        const QString name = tid.toLongLong() == qint64(getpid())
                                 ? QStringLiteral("main")
                                 : QString::fromUtf8(command) + QLatin1Char('/') + tid;
        threads[name] += cpuSeconds(fields);
    }
    return threads;
}

// The child of this process running `name` (the daemon and the session manager are ours).
qint64 childNamed(const QByteArray& name)
{
    const QByteArray self = QByteArray::number(qint64(getpid()));
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        QByteArray command;
        QList<QByteArray> fields;
        if (readStat(QStringLiteral("/proc/%1/stat").arg(pid), &command, &fields) && command == name &&
            fields.size() > 1 && fields[1] == self)
            return pid;
    }
    return 0;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}


// Percent of one core over the window, the event loop running meanwhile as in the program.
Load measureLoad(qint64 daemonPid, qint64 managerPid, std::chrono::milliseconds window)
{
    const double self0 = cpuSeconds(0);
    const double daemon0 = cpuSeconds(daemonPid);
    const double manager0 = cpuSeconds(managerPid);
    const std::map<QString, double> threads0 = threadSeconds();
    const auto wall0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(window, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    Load load{100 * (cpuSeconds(0) - self0) / wall,
              100 * (cpuSeconds(daemonPid) - daemon0) / wall,
              100 * (cpuSeconds(managerPid) - manager0) / wall,
              {}};
    for (const auto& [name, seconds] : threadSeconds()) {
        const auto before = threads0.find(name);
        load.threads[name] = 100 * (seconds - (before == threads0.end() ? 0 : before->second)) / wall;
    }
    return load;
}

std::vector<double> loadOf(const std::vector<qint64>& pids, std::chrono::milliseconds window)
{
    std::vector<double> before;
    for (qint64 pid : pids)
        before.push_back(cpuSeconds(pid));
    const auto wall0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(window, &loop, &QEventLoop::quit);
    loop.exec();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
    std::vector<double> percent;
    for (std::size_t k = 0; k < pids.size(); ++k) {
        const double after = cpuSeconds(pids[k]);
        percent.push_back(before[k] < 0 || after < 0 ? -1 : 100 * (after - before[k]) / wall);
    }
    return percent;
}

} // namespace pwbench
