// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// CPU accounting from /proc for the PipeWire benchmarks: a process's or thread's utime + stime, the
// daemon's processes found among this one's children, and the load of a window in which the event
// loop runs as in the program.

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <map>
#include <vector>

namespace pwbench {

// utime + stime of a process (0: this one), in seconds; -1 when it cannot be read.
double cpuSeconds(qint64 pid);

// utime + stime of this process's threads, in seconds: the main thread (the engine's loops, the
// listeners) as "main", the others (PipeWire's data thread, the backend's loop) by name and id.
std::map<QString, double> threadSeconds();

// The child of this process running `name` (the daemon and the session manager are ours).
qint64 childNamed(const QByteArray& name);

// The machine's load averages over 1, 5 and 15 minutes.
QString loadAverage();

struct Load {
    double self = 0;
    double daemon = 0;
    double sessionManager = 0;
    std::map<QString, double> threads; // this process's
};

// Percent of one core over the window, the event loop running meanwhile as in the program.
Load measureLoad(qint64 daemonPid, qint64 managerPid, std::chrono::milliseconds window);

// Percent of one core each process (0: this one) took over the window, the event loop running
// meanwhile; -1 for one that could not be read.
std::vector<double> loadOf(const std::vector<qint64>& pids, std::chrono::milliseconds window);

} // namespace pwbench
