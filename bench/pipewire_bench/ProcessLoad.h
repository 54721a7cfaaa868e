// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// CPU accounting from /proc for the PipeWire benchmarks: the run time the scheduler charged to
// each thread (/proc/PID/task/TID/schedstat, in nanoseconds, not the 10 ms ticks of stat), the
// daemon's processes found among this one's children, and the load of a window in which the event
// loop runs as in the program.

#include <QByteArray>
#include <QString>

#include <chrono>
#include <map>
#include <vector>

namespace pwbench {

// The run time so far of every thread of a process (0: this one), by thread id, in seconds; each
// thread named by its command, except that this process's main thread (the engine's loops, the
// listeners) is "main" and a real-time thread (PipeWire's data thread: the filters' process
// callbacks) is "data". Empty when the process cannot be read.
struct ThreadTimes {
    std::map<qint64, double> seconds;
    std::map<qint64, QString> names;
};
ThreadTimes threadTimes(qint64 pid);

// Seconds the process's threads ran between two samples: each thread's difference, a thread that
// began in between counting from 0 (one that ended in between is lost with what it ran).
double secondsBetween(const ThreadTimes& before, const ThreadTimes& after);

// The child of this process running `name` (the daemon and the session manager are ours).
qint64 childNamed(const QByteArray& name);

// The machine's load averages over 1, 5 and 15 minutes.
QString loadAverage();

struct Load {
    double self = 0;
    double daemon = 0;
    double sessionManager = 0;
    std::map<QString, double> threads; // this process's, by name
};

// Percent of one core over the window, the event loop running meanwhile as in the program.
Load measureLoad(qint64 daemonPid, qint64 managerPid, std::chrono::milliseconds window);

// Percent of one core each process (0: this one) took over the window, the event loop running
// meanwhile; -1 for one that could not be read. `threads`, when given, gets this process's
// threads by name.
std::vector<double> loadOf(const std::vector<qint64>& pids, std::chrono::milliseconds window,
                           std::map<QString, double>* threads = nullptr);

} // namespace pwbench
