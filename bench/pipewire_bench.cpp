// SPDX-License-Identifier: GPL-3.0-or-later
// The engine on the PipeWire backend, on a private daemon and session manager started as the
// PipeWire tests start them (three null sinks: speakers, headphones, hdmi). Applications are
// quillmere_test_sine programs; what the sinks play is recorded from their monitors.
//
// - Tap build: an application plays natively on the speakers; the engine, told beforehand to route
//   it to the headphones, is started. Timed from the call to start() (which lists the application
//   and builds its tap: private sink, stream move, aggregate filter, links, IO block) to the
//   monitor buffer in which the first sample reaches the headphones, which were silent until
//   then. Starting the engine shows the build itself; an application appearing while the engine
//   runs would add up to one poll interval of waiting before the build begins.
// - Added latency: a test application falls silent, then starts its sine at its peak on the first
//   sample of a quantum and says that quantum's graph cycle. The speakers' monitor gives the cycle
//   and the place in its buffer where that sample arrives. Arrival minus emission, native and
//   tapped: the difference is what the tap adds (the tap sink's monitor, our filter and its links).
//   Once at the graph's own quantum and once with the application asking for 256 frames.
// - CPU: six applications play, untapped (no engine) and tapped (six taps) in turn, three windows
//   of 5 s each (QUILLMERE_BENCH_SECONDS): the run time of this process (engine, backend, filters)
//   and of the daemon and session manager per second of wall time, from the scheduler's account
//   of each thread (/proc/<pid>/task/*/schedstat); this process's threads apart, to tell the
//   engine's loops on the main thread from the audio.
// - Chains: 1, 6 and 20 applications with a ten-band curve each, processed by the engine (and by
//   the engine at a flat curve) and by PipeWire's own filter-chain module (one shared virtual
//   sink, then one chain per application), in alternating windows of 3 s
//   (QUILLMERE_BENCH_SECONDS); see pipewire_bench/FilterChainComparison.h.
//
// - Lateness: how late a 5 ms main-thread timer fires while ten applications start at once and
//   while a device fader is dragged; see pipewire_bench/MainThreadLateness.h.
//
// Arguments choose measures by name (build, latency, cpu, chains, lateness); none runs them all.
//
// Not a test: it prints one table, the medians over its repetitions, and needs the daemon
// installed (it says so and stops otherwise).

#include "pipewire_bench/FilterChainComparison.h"
#include "pipewire_bench/MainThreadLateness.h"
#include "pipewire_bench/PipeWireBench.h"
#include "pipewire_bench/ProcessLoad.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

using namespace pwbench;

constexpr int kBuildRuns = 7;
constexpr int kOnsetRuns = 9;
constexpr int kStreams = 6;
constexpr int kCpuPairs = 3;
constexpr double kLevel = 0.05; // far above silence, far below the sines' 0.5

// 1. From engine->start() to the first tapped sample on the headphones.
std::vector<Row> measureTapBuild(Bench& bench)
{
    const QString app = QStringLiteral("org.example.Player");
    auto client = bench.playApp(app, 1000);
    if (!bench.plays("speakers", 1000, 0.5))
        return {{QStringLiteral("tap build"), QStringLiteral("the application never played"), {}}};
    std::vector<double> builds;
    std::vector<double> starts;
    double warmup = -1;
    for (int run = 0; run <= kBuildRuns; ++run) {
        bench.newEngine();
        bench.engine->setRoute(QStringList{QStringLiteral("headphones")}, app);
        if (!bench.plays("headphones", 1000, 0.0))
            break;
        bench.recorder->watchOnset("headphones", float(kLevel));
        const auto before = Clock_::now();
        bench.engine->start();
        const auto returned = Clock_::now();
        if (!eventually([&] { return bench.recorder->onset("headphones").has_value(); },
                        std::chrono::seconds(10)))
            break;
        const auto onset = *bench.recorder->onset("headphones");
        bench.quantum = onset.quantum;
        const double build = Milliseconds(onset.arrival - before).count();
        if (run == 0) {
            warmup = build;
        } else {
            builds.push_back(build);
            starts.push_back(Milliseconds(returned - before).count());
        }
        if (!bench.tapped(app))
            return {{QStringLiteral("tap build"), QStringLiteral("sound arrived but no tap is active"), {}}};
        bench.engine.reset(); // the stream goes back to the speakers
        if (!bench.plays("speakers", 1000, 0.5))
            break;
    }
    bench.clients.clear();
    bench.newEngine();
    bench.engine->setRoute(std::nullopt, app);
    bench.engine.reset();
    if (builds.size() != std::size_t(kBuildRuns))
        return {{QStringLiteral("tap build"), QStringLiteral("runs failed"), {}}};
    return {
        {QStringLiteral("tap build: start() to first sample on sink"),
         spread(builds, 1) + QStringLiteral(" ms"), QStringLiteral("<= 150 ms")},
        {QStringLiteral("  of which start() returned after"), spread(starts, 1) + QStringLiteral(" ms"), {}},
        {QStringLiteral("  first build (not counted)"),
         QString::number(warmup, 'f', 1) + QStringLiteral(" ms"),
         {}},
    };
}

// Emission to arrival, in samples, of onsets of the client on the speakers: whole graph cycles
// between the quantum the client started in and the one the sink played it in (from the cycles'
// start times, which every node reads alike), plus where in its buffer it arrived. `cycles` gets
// the unrounded cycle counts.
std::vector<double> onsetLatencies(Bench& bench, QProcess& client, std::vector<double>* cycles,
                                   std::uint32_t* quantum)
{
    std::vector<double> latencies;
    const qint64 pid = client.processId();
    for (int run = 0; run < kOnsetRuns; ++run) {
        ::kill(pid_t(pid), SIGUSR1);
        spin(std::chrono::milliseconds(150));
        client.readAllStandardOutput();
        bench.recorder->watchOnset("speakers", float(kLevel));
        ::kill(pid_t(pid), SIGUSR2);
        QByteArray line;
        const bool said = eventually(
            [&] {
                if (client.canReadLine() || client.waitForReadyRead(1))
                    line += client.readLine();
                return line.endsWith('\n');
            },
            std::chrono::seconds(5));
        if (!said || !eventually([&] { return bench.recorder->onset("speakers").has_value(); },
                                 std::chrono::seconds(5)))
            return {};
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() != 2 || fields[0] != "onset")
            return {};
        const auto onset = *bench.recorder->onset("speakers");
        *quantum = onset.quantum;
        const double quantumNsec = 1e9 * onset.quantum / pwtest::MonitorRecorder::kRate;
        const double elapsed = double(onset.cycleNsec - fields[1].toLongLong()) / quantumNsec;
        cycles->push_back(elapsed);
        latencies.push_back(std::round(elapsed) * onset.quantum + onset.offset);
    }
    return latencies;
}

// 2. What a tap adds between an application and its sink, at the graph's quantum or at the one the
// application asks for (`latency`, as node.latency says it).
std::vector<Row> measureLatency(Bench& bench, const QString& latency)
{
    const QString app = QStringLiteral("org.example.Step");
    auto client = bench.playApp(app, 1000,
                                latency.isEmpty() ? QStringList{}
                                                  : QStringList{QStringLiteral("node.latency=") + latency});
    const QString title = QStringLiteral("added latency of a tapped stream, q=");
    if (!bench.plays("speakers", 1000, 0.5))
        return {{title, QStringLiteral("the application never played"), {}}};
    std::uint32_t quantum = 0;
    std::vector<double> nativeCycles;
    const std::vector<double> native = onsetLatencies(bench, *client, &nativeCycles, &quantum);

    bench.newEngine();
    bench.engine->start();
    std::vector<double> tappedCycles;
    std::vector<double> tapped;
    if (eventually([&] { return bench.tapped(app); }, std::chrono::seconds(10))) {
        spin(std::chrono::milliseconds(300));
        tapped = onsetLatencies(bench, *client, &tappedCycles, &quantum);
    }
    bench.engine.reset();
    bench.clients.clear();
    if (native.empty() || tapped.empty() || quantum == 0)
        return {{title, QStringLiteral("onsets were not seen"), {}}};
    const double added = median(tapped) - median(native);
    return {
        {title + QString::number(quantum),
         QStringLiteral("%1 samples = %2 quantum").arg(added, 0, 'f', 0).arg(added / quantum, 0, 'f', 2),
         QStringLiteral("<= 1 quantum")},
        {QStringLiteral("  native, emission to sink (samples)"), spread(native, 0), {}},
        {QStringLiteral("  tapped, emission to sink (samples)"), spread(tapped, 0), {}},
        {QStringLiteral("  native / tapped in graph cycles"),
         QStringLiteral("%1 / %2").arg(median(nativeCycles), 0, 'f', 2).arg(median(tappedCycles), 0, 'f', 2),
         {}},
    };
}

// 3. The CPU six taps cost, beside six untapped streams.
std::vector<Row> measureCpu(Bench& bench)
{
    const qint64 daemonPid = childNamed("pipewire");
    const qint64 managerPid = childNamed("wireplumber");
    if (daemonPid == 0 || managerPid == 0)
        return {{QStringLiteral("CPU"), QStringLiteral("the daemon's processes were not found"), {}}};
    const auto window = windowLength(std::chrono::seconds(5));

    // The recorder's own streams would count on both sides; without them only the engine differs.
    bench.recorder.reset();
    QStringList ids;
    for (int k = 0; k < kStreams; ++k) {
        ids << QStringLiteral("org.example.App%1").arg(k);
        bench.playApp(ids.back(), 300 + 100 * k);
    }
    spin(std::chrono::seconds(2));
    // Untapped and tapped windows in turn, so a change in the machine's load falls on both sides.
    std::vector<Load> untapped;
    std::vector<Load> tapped;
    for (int pair = 0; pair < kCpuPairs; ++pair) {
        untapped.push_back(measureLoad(daemonPid, managerPid, window));
        bench.newEngine();
        bench.engine->start();
        const bool allTapped = eventually(
            [&] {
                return std::all_of(ids.begin(), ids.end(),
                                   [&](const QString& id) { return bench.tapped(id); });
            },
            std::chrono::seconds(20));
        if (!allTapped)
            return {{QStringLiteral("CPU"), QStringLiteral("the six applications were not all tapped"), {}}};
        spin(std::chrono::seconds(1));
        tapped.push_back(measureLoad(daemonPid, managerPid, window));
        bench.engine.reset();
        spin(std::chrono::seconds(1));
    }
    bench.clients.clear();

    auto each = [](const std::vector<Load>& loads, double Load::*field) {
        std::vector<double> values;
        for (const Load& load : loads)
            values.push_back(load.*field);
        return values;
    };
    auto perStream = [&](double Load::*field) {
        std::vector<double> values;
        for (std::size_t k = 0; k < tapped.size(); ++k)
            values.push_back((tapped[k].*field - untapped[k].*field) / kStreams);
        return values;
    };
    auto sides = [&](double Load::*field) {
        return QStringLiteral("%1 % / %2 %")
            .arg(median(each(untapped, field)), 0, 'f', 2)
            .arg(median(each(tapped, field)), 0, 'f', 2);
    };
    std::map<QString, double> threads;
    for (const Load& load : tapped) {
        for (const auto& [name, percent] : load.threads)
            threads[name] += percent / double(tapped.size());
    }
    QStringList busy;
    for (const auto& [name, percent] : threads) {
        if (percent >= 0.05)
            busy << QStringLiteral("%1 %2 %").arg(name).arg(percent, 0, 'f', 2);
    }
    return {
        {QStringLiteral("CPU per tapped stream (this process)"),
         spread(perStream(&Load::self), 3) + QStringLiteral(" % of a core"), QStringLiteral("<= 0.5 %")},
        {QStringLiteral("  this process, 6 untapped / 6 tapped"), sides(&Load::self), {}},
        {QStringLiteral("  this process's threads, 6 tapped (mean)"), busy.join(QStringLiteral(", ")), {}},
        {QStringLiteral("  pipewire, 6 untapped / 6 tapped"), sides(&Load::daemon), {}},
        {QStringLiteral("  pipewire's extra per tapped stream"),
         spread(perStream(&Load::daemon), 3) + QStringLiteral(" % of a core"),
         {}},
        {QStringLiteral("  wireplumber, 6 untapped / 6 tapped"), sides(&Load::sessionManager), {}},
    };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (!pwtest::PipeWireTestDaemon::binariesPresent()) {
        std::printf("pipewire_bench: pipewire, wireplumber, wpctl or pw-metadata is not installed\n");
        return 1;
    }
    const QString loadBefore = loadAverage();
    Bench bench;
    QString error;
    if (!bench.start(&error)) {
        std::printf("pipewire_bench: %s\n", qPrintable(error));
        return 1;
    }
    bench.recorder = std::make_unique<pwtest::MonitorRecorder>();
    for (const char* sink : pwtest::kSinks)
        bench.recorder->record(sink);

    std::vector<Row> rows;
    const std::pair<const char*, std::function<std::vector<Row>()>> measures[] = {
        {"build", [&] { return measureTapBuild(bench); }},
        {"latency", [&] { return measureLatency(bench, {}); }},
        {"latency", [&] { return measureLatency(bench, QStringLiteral("256/48000")); }},
        {"cpu", [&] { return measureCpu(bench); }},
        {"chains", [&] { return compareWithFilterChains(bench); }},
        {"lateness", [&] { return measureMainThreadLateness(bench); }},
    };
    const QStringList chosen = application.arguments().mid(1);
    for (const auto& [name, measure] : measures) {
        if (!chosen.isEmpty() && !chosen.contains(QLatin1String(name)))
            continue;
        const std::vector<Row> found = measure();
        rows.insert(rows.end(), found.begin(), found.end());
    }

    const QString quantum = bench.quantum == 0 ? QStringLiteral("not measured")
                                               : QStringLiteral("%1 frames at %2 Hz (%3 ms)")
                                                     .arg(bench.quantum)
                                                     .arg(pwtest::MonitorRecorder::kRate)
                                                     .arg(1000.0 * bench.quantum / pwtest::MonitorRecorder::kRate,
                                                          0, 'f', 1);
    std::printf("PipeWire backend on a private daemon; quantum %s; load average %s before, %s after\n\n",
                qPrintable(quantum), qPrintable(loadBefore), qPrintable(loadAverage()));
    std::printf("%-44s %-50s %s\n", "measure", "result", "goal");
    for (const Row& row : rows)
        std::printf("%-44s %-50s %s\n", qPrintable(row.measure), qPrintable(row.result),
                    qPrintable(row.goal));
    std::printf(
        "\nTap build: the application plays natively on the speakers with a route to the headphones stored;\n"
        "the time runs from engine->start() to the monitor buffer holding the first tapped sample on the\n"
        "headphones (its arrival in the recorder's process callback).\n"
        "Latency: the application falls silent, then starts at its peak on the first sample of a quantum\n"
        "and reports that quantum's graph cycle (the driver's cycle start time, alike for every node); the\n"
        "sink's monitor reports the cycle and buffer offset where the sample arrives. Arrival minus\n"
        "emission in samples, native and tapped; their difference is what the tap adds.\n"
        "CPU: run time from /proc/<pid>/task/*/schedstat per second of wall time, six sine clients, windows\n"
        "without and with taps in turn; per tapped stream is (tapped - untapped) / 6 of this process\n"
        "(engine, backend, filters), paired window by window.\n"
        "Chains: at 1, 6 and 20 applications (QUILLMERE_BENCH_APPS), each with a ten-band curve (32 Hz ..\n"
        "16 kHz, Q 1.41, gains +3 -2 +1.5 -1 +2 -3 +2.5 -1.5 +1 +2 dB), played in alternating windows\n"
        "unprocessed, through the engine's taps (ours), through the engine's taps at a flat curve and unity\n"
        "gain (flat), through one filter-chain virtual sink of ten bq_peaking sections per channel that\n"
        "all play into (shared), and through one such chain per application in one process (per app).\n"
        "Each side is the run time of the daemon and of the processing process (schedstat), medians over\n"
        "three rounds; ratios are paired round by round. Per application above unprocessed is\n"
        "(side - unprocessed) / applications. Our process's threads: the engine's main thread, PipeWire's\n"
        "data thread (the taps' render), the backend's loop thread.\n");
    return 0;
}
