// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProcessLoad.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QTimer>

#include <sched.h>
#include <unistd.h>

namespace pwbench {

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened, as when the thread or process has exited, gives an empty
    // array, which every later parse treats as missing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A /proc stat file's command: between the first "(" and the last ")", since it may hold either.
QByteArray commandOf(const QByteArray& stat)
{
    const qsizetype open = stat.indexOf('(');
    const qsizetype close = stat.lastIndexOf(')');
    // "12 (a) b) S 1" gives "a) b". Missing or misordered parentheses give an empty command.
    return open < 0 || close < open ? QByteArray() : stat.mid(open + 1, close - open - 1);
}

// The fields of a stat file after the command, the state being field 0.
QList<QByteArray> fieldsOf(const QByteArray& stat)
{
    const qsizetype close = stat.lastIndexOf(')');
    // Skips ") ", so "12 (x) S 1 2" gives ["S", "1", "2"]. A file without ")" gives an empty list.
    return close < 0 ? QList<QByteArray>() : stat.mid(close + 2).split(' ');
}

// Percent of one core between two samples over `wall` seconds; -1 when either is empty.
double percent(const ThreadTimes& before, const ThreadTimes& after, double wall)
{
    if (before.seconds.empty() || after.seconds.empty())
        return -1;
    // A process whose threads ran 0.5 s in a 2 s window gives 25. Several busy threads can push it
    // above 100.
    return 100 * secondsBetween(before, after) / wall;
}

// Runs the event loop for the window; its true length in seconds.
double runWindow(std::chrono::milliseconds window)
{
    // The measured wall time is returned, not `window`, because the timer can fire late, and this
    // length is the divisor of every percentage.
    const auto wall0 = std::chrono::steady_clock::now();
    QEventLoop loop;
    QTimer::singleShot(window, &loop, &QEventLoop::quit);
    loop.exec();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
}

} // namespace

ThreadTimes threadTimes(qint64 pid)
{
    ThreadTimes times;
    // pid 0 selects this process.
    const qint64 process = pid == 0 ? qint64(getpid()) : pid;
    const QString taskDir = QStringLiteral("/proc/%1/task").arg(process);
    for (const QString& entry : QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const qint64 tid = entry.toLongLong();
        // schedstat: time on a CPU, time waiting to run (both ns), timeslices.
        const QByteArray schedstat =
            readAll(taskDir + QLatin1Char('/') + entry + QStringLiteral("/schedstat"));
        bool ok = false;
        // The first schedstat field, in nanoseconds. A thread whose schedstat cannot be parsed is
        // skipped and appears in neither map.
        const qint64 ran = schedstat.split(' ').value(0).toLongLong(&ok);
        if (!ok)
            continue;
        times.seconds[tid] = double(ran) / 1e9;
        const QByteArray stat = readAll(taskDir + QLatin1Char('/') + entry + QStringLiteral("/stat"));
        // The scheduling policy (field 41 of stat): PipeWire's data thread runs real-time.
        const int policy = fieldsOf(stat).value(38).toInt();
        // "main" applies only when sampling this process, to the thread whose id equals the
        // process id.
        if (pid == 0 && tid == process)
            times.names[tid] = QStringLiteral("main");
        else if (policy == SCHED_FIFO || policy == SCHED_RR)
            times.names[tid] = QStringLiteral("data");
        else
            times.names[tid] = QString::fromUtf8(commandOf(stat));
    }
    return times;
}

double secondsBetween(const ThreadTimes& before, const ThreadTimes& after)
{
    double seconds = 0;
    for (const auto& [tid, ran] : after.seconds) {
        const auto earlier = before.seconds.find(tid);
        // A thread with no earlier sample counts its whole run time.
        seconds += ran - (earlier == before.seconds.end() ? 0 : earlier->second);
    }
    return seconds;
}

qint64 childNamed(const QByteArray& name)
{
    const QByteArray self = QByteArray::number(qint64(getpid()));
    // Scans every numeric /proc entry. A match needs the command and the parent id (index 1, stat
    // field 4) equal to this process, so only direct children qualify. The first match wins, and 0
    // means none.
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid)
            continue;
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        const QList<QByteArray> fields = fieldsOf(stat);
        if (commandOf(stat) == name && fields.size() > 1 && fields[1] == self)
            return pid;
    }
    return 0;
}

QString loadAverage()
{
    // The first three space-separated fields. Empty when the file cannot be read.
    return QString::fromLatin1(readAll(QStringLiteral("/proc/loadavg"))).section(QLatin1Char(' '), 0, 2);
}

Load measureLoad(qint64 daemonPid, qint64 managerPid, std::chrono::milliseconds window)
{
    std::map<QString, double> threads;
    // The pid order 0, daemon, manager fixes which result lands in self, daemon and
    // sessionManager.
    const std::vector<double> load = loadOf({0, daemonPid, managerPid}, window, &threads);
    return {load[0], load[1], load[2], std::move(threads)};
}

std::vector<double> loadOf(const std::vector<qint64>& pids, std::chrono::milliseconds window,
                           std::map<QString, double>* threads)
{
    std::vector<ThreadTimes> before;
    for (qint64 pid : pids)
        before.push_back(threadTimes(pid));
    // This process is sampled apart from `pids` so that its per-thread times can be reported.
    const ThreadTimes self0 = threadTimes(0);
    const double wall = runWindow(window);
    const ThreadTimes self1 = threadTimes(0);
    std::vector<double> result;
    for (std::size_t k = 0; k < pids.size(); ++k)
        result.push_back(percent(before[k], threadTimes(pids[k]), wall));
    if (threads) {
        threads->clear();
        for (const auto& [tid, ran] : self1.seconds) {
            const auto earlier = self0.seconds.find(tid);
            // at() cannot miss: threadTimes fills `names` for every id it puts in `seconds`.
            const QString& name = self1.names.at(tid);
            // Threads of one name (PipeWire's loops) are told apart by id.
            const QString key =
                name == QStringLiteral("main") ? name : name + QLatin1Char('/') + QString::number(tid);
            (*threads)[key] += 100 * (ran - (earlier == self0.seconds.end() ? 0 : earlier->second)) / wall;
        }
    }
    return result;
}

} // namespace pwbench
