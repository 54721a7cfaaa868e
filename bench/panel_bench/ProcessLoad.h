// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panel benchmarks' load measure: the process's CPU time per second of wall time while the event
// loop runs as in the program, for 10 s (QUILLMERE_BENCH_SECONDS to change it).

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <ctime>

namespace panelbench {

inline double processSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

inline std::chrono::milliseconds runDuration()
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("QUILLMERE_BENCH_SECONDS").toDouble(&ok);
    return std::chrono::milliseconds(ok && seconds > 0 ? std::llround(seconds * 1000) : 10'000);
}

// Runs the event loop for the run's duration and reports the process's CPU time per wall second, in
// percent of one core.
inline void measureLoad(benchmark::State& state)
{
    for (auto _ : state) {
        const double cpuBefore = processSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        QEventLoop loop;
        QTimer::singleShot(runDuration(), &loop, &QEventLoop::quit);
        loop.exec();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        state.SetIterationTime(wall);
        state.counters["cpu_percent_of_core"] = 100.0 * (processSeconds() - cpuBefore) / wall;
    }
}

// How every load run is registered: one iteration, timed by measureLoad, reported in seconds.
inline void loadRun(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
}

} // namespace panelbench
