// SPDX-License-Identifier: GPL-3.0-or-later
// What the main loop pays for the installed applications when the first stream appears, with
// 10 000 desktop entries installed: a fresh Linux workspace is asked for the application of a
// stream's program, as the PipeWire backend asks it, while a 1 ms timer ticks on the main loop;
// the loop runs until the name resolves. Reported per run: the first lookup's own time, the
// longest the main loop went without a tick, and how long until the name was known.

#include "platform/workspace/LinuxWorkspace.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kEntries = 10'000;

// One applications folder as a distribution's: flat, with a few vendor subfolders.
struct InstalledEntries {
    InstalledEntries()
    {
        const QString applications = dir.filePath(QStringLiteral("share/applications"));
        for (int i = 0; i < kEntries; ++i) {
            const QString folder =
                i % 10 == 0 ? applications + QStringLiteral("/vendor%1").arg(i % 7) : applications;
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("/org.example.App%1.desktop").arg(i));
            if (!file.open(QIODevice::WriteOnly))
                return;
            file.write(
                QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\nName[de]=Anwendung %1\n"
                               "Icon=org.example.App%1\nExec=app-%1 --new-window %U\n"
                               "Categories=AudioVideo;Player;\n")
                    .arg(i)
                    .toUtf8());
        }
        ok = true;
    }

    QString dataFolder() const { return dir.filePath(QStringLiteral("share")); }

    QTemporaryDir dir;
    bool ok = false;
};

void BM_FirstStreamWithManyEntries(benchmark::State& state)
{
    static const InstalledEntries entries;
    if (!entries.ok) {
        state.SkipWithError("cannot write the desktop entries");
        return;
    }
    const QString program = QStringLiteral("app-%1").arg(kEntries - 1);
    double firstLookup = 0;
    double longestStall = 0;
    double namedAfter = 0;
    for (auto _ : state) {
        QElapsedTimer since;
        since.start();
        LinuxWorkspace workspace({entries.dataFolder()});

        // The main loop's heartbeat: the longest gap between two ticks is the longest stall.
        qint64 lastTick = since.nsecsElapsed();
        qint64 longestGap = 0;
        QTimer heartbeat;
        heartbeat.setInterval(1);
        QObject::connect(&heartbeat, &QTimer::timeout, [&] {
            const qint64 now = since.nsecsElapsed();
            longestGap = std::max(longestGap, now - lastTick);
            lastTick = now;
        });
        heartbeat.start();

        const qint64 before = since.nsecsElapsed();
        bool named = workspace.desktopIDForBinary(program).has_value();
        const qint64 lookup = since.nsecsElapsed() - before;
        while (!named && since.elapsed() < 60'000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // the heartbeat wakes it
            named = workspace.desktopIDForBinary(program).has_value();
        }
        heartbeat.stop();
        if (!named)
            state.SkipWithError("the name never resolved");
        firstLookup = std::max(firstLookup, double(lookup) / 1e6);
        longestStall = std::max({longestStall, double(longestGap) / 1e6, double(lookup) / 1e6});
        namedAfter = std::max(namedAfter, double(since.nsecsElapsed()) / 1e6);
    }
    // The worst run of all, in milliseconds.
    state.counters["first_lookup_ms"] = firstLookup;
    state.counters["longest_stall_ms"] = longestStall;
    state.counters["named_after_ms"] = namedAfter;
}
BENCHMARK(BM_FirstStreamWithManyEntries)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
