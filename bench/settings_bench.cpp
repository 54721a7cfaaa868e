// SPDX-License-Identifier: GPL-3.0-or-later
// What a crash can lose of a large settings store (8 MB on disk: a 6 MB data value, as the stored
// per-application states of a heavy user, and a few small keys).
//
// OneChangeWritten: one small change written at once (synchronize), per write.
// CrashLossWindow: the store as the program runs it (its own writer, the standard delay) while a
// small key changes every 5 ms for 4 s; a watcher reads the head of the file whenever a new one
// lands. Reported: the longest and the mean time from a change until a file holding it was on
// disk, which is what a crash at the worst moment loses.

#include "platform/system/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Sorts first, so it stands in the file's first line.
const QString counterKey = QStringLiteral("0counter");

void fillLargeStore(UserDefaults& defaults)
{
    QByteArray states(6 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < states.size(); ++i)
        states[i] = char((i * 2654435761u) >> 24);
    defaults.setValue(QStringLiteral("Quillmere.appStates.v1"), states);
    defaults.setValue(QStringLiteral("Quillmere.theme"), QStringLiteral("dark"));
    defaults.setValue(QStringLiteral("Quillmere.hiddenDevices.v1"), QStringList{QStringLiteral("hdmi")});
    defaults.setValue(counterKey, 0.0);
    defaults.synchronize();
}

void BM_OneChangeWritten(benchmark::State& state)
{
    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")), 24h);
    fillLargeStore(defaults);
    double counter = 0;
    for (auto _ : state) {
        defaults.setValue(counterKey, ++counter);
        if (!defaults.synchronize())
            state.SkipWithError("the write failed");
    }
    state.counters["file_MB"] = double(QFile(defaults.filePath()).size()) / 1e6;
}
BENCHMARK(BM_OneChangeWritten)->Unit(benchmark::kMillisecond)->Iterations(20);

// The counter of the file now at `path`, read from its first bytes; -1 when there is none.
long long counterOnDisk(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char head[128] = {};
    const ssize_t n = ::read(fd, head, sizeof head - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    const char* found = std::strstr(head, "\"0counter\": ");
    return found ? std::atoll(found + std::strlen("\"0counter\": ")) : -1;
}

void BM_CrashLossWindow(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("defaults.json"));
    const QByteArray pathName = QFile::encodeName(path);
    for (auto _ : state) {
        UserDefaults defaults(path);
        fillLargeStore(defaults);

        constexpr int changes = 800; // every 5 ms for 4 s
        std::vector<SteadyClock::time_point> changedAt(changes + 1);
        std::vector<SteadyClock::time_point> onDiskAt(changes + 1);
        std::atomic<long long> seen{0};
        std::atomic<bool> stop{false};
        std::thread watcher([&] {
            struct stat last {};
            while (!stop.load(std::memory_order_acquire)) {
                struct stat now {};
                if (::stat(pathName.constData(), &now) == 0 &&
                    (now.st_ino != last.st_ino || now.st_mtim.tv_nsec != last.st_mtim.tv_nsec)) {
                    last = now;
                    const long long counter = std::min<long long>(counterOnDisk(pathName), changes);
                    const auto at = SteadyClock::now();
                    for (long long n = seen.load(std::memory_order_relaxed); n < counter; ++n)
                        onDiskAt[n + 1] = at;
                    seen.store(std::max(seen.load(std::memory_order_relaxed), counter),
                               std::memory_order_release);
                }
                std::this_thread::sleep_for(200us);
            }
        });
        const auto start = SteadyClock::now();
        for (int i = 1; i <= changes; ++i) {
            std::this_thread::sleep_until(start + i * 5ms);
            changedAt[i] = SteadyClock::now();
            defaults.setValue(counterKey, double(i));
        }
        // The last change is written by the writer itself, within its delay.
        const auto giveUp = SteadyClock::now() + 10s;
        while (seen.load(std::memory_order_acquire) < changes && SteadyClock::now() < giveUp)
            std::this_thread::sleep_for(1ms);
        stop.store(true, std::memory_order_release);
        watcher.join();
        if (seen.load(std::memory_order_acquire) < changes) {
            state.SkipWithError("the last change never reached the disk");
            return;
        }

        double worst = 0, total = 0;
        for (int i = 1; i <= changes; ++i) {
            const double ms = std::chrono::duration<double, std::milli>(onDiskAt[i] - changedAt[i]).count();
            worst = std::max(worst, ms);
            total += ms;
        }
        state.counters["worst_ms"] = worst;
        state.counters["mean_ms"] = total / changes;
    }
}
BENCHMARK(BM_CrashLossWindow)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
