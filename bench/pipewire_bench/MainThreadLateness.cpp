// SPDX-License-Identifier: GPL-3.0-or-later
// Main thread only: the timer, the engine and the backend's calls all run there.
#include "MainThreadLateness.h"

#include <QTimer>

#include <ctime>

namespace pwbench {

namespace {

// The probe timer's period; lateness is measured against it.
constexpr auto kPeriod = std::chrono::milliseconds(5);
// A firing more than 8 ms late counts as a stall, half of a 16 ms frame.
constexpr double kStallMs = 8.0;
constexpr int kApps = 10;
// The drag runs 20 steps at 16 ms each, about 320 ms.
constexpr int kFaderSteps = 20;
constexpr int kRuns = 3;

// Times the gaps between firings of a 5 ms timer while it runs.
class LatenessProbe {
public:
    LatenessProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kPeriod);
        // Records, per firing, how far the gap exceeded 5 ms, floored at zero, and the main
        // thread's CPU time in that gap; for example a 13.2 ms gap gives 8.2 ms late, which counts
        // as a stall.
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const auto now = Clock_::now();
            const double busy = threadMilliseconds();
            m_late.push_back(
                std::max(0.0, Milliseconds(now - m_last).count() - Milliseconds(kPeriod).count()));
            m_busy.push_back(busy - m_lastBusy);
            m_last = now;
            m_lastBusy = busy;
        });
    }

    // Must be called at the start of each phase: it clears the previous phase's samples and resets
    // both baselines, so the first gap is measured from the start rather than from the last phase.
    void start()
    {
        m_late.clear();
        m_busy.clear();
        m_last = Clock_::now();
        m_lastBusy = threadMilliseconds();
        m_timer.start();
    }

    void stop() { m_timer.stop(); }

    // 0 when the timer never fired, as in a phase shorter than one period.
    double worst() const { return m_late.empty() ? 0 : *std::max_element(m_late.begin(), m_late.end()); }
    // The most CPU time the main thread itself spent between two firings: the part of a stall that
    // is its own work, rather than waiting or a loaded machine's scheduling.
    double busiest() const { return m_busy.empty() ? 0 : *std::max_element(m_busy.begin(), m_busy.end()); }
    // Returned as a double so the counts go through the same spread formatting as the other
    // figures.
    double stalls() const
    {
        return double(
            std::count_if(m_late.begin(), m_late.end(), [](double late) { return late > kStallMs; }));
    }

private:
    // CPU time used by the calling thread only; the probe's timer fires on the main thread, so
    // this is the main thread's own time.
    static double threadMilliseconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    QTimer m_timer;
    Clock_::time_point m_last;
    double m_lastBusy = 0;
    std::vector<double> m_late;
    std::vector<double> m_busy;
};

QString result(const std::vector<double>& worst, const std::vector<double>& stalls,
               const std::vector<double>& busiest)
{
    return QStringLiteral("worst %1 ms; > 8 ms: %2; own CPU in one gap at most %3 ms")
        .arg(spread(worst, 1), spread(stalls, 0), spread(busiest, 1));
}

} // namespace

std::vector<Row> measureMainThreadLateness(Bench& bench)
{
    LatenessProbe probe;
    std::vector<double> startWorst, startStalls, startBusy, faderWorst, faderStalls, faderBusy, slowestWrite,
        idleWorst, idleStalls, idleBusy;
    for (int run = 0; run < kRuns; ++run) {
        bench.newEngine();
        bench.engine->start();
        spin(std::chrono::milliseconds(200));

        // Started before the probe: starting a process waits for it, which is the bench's cost,
        // not the engine's. They play natively until the engine's next pass taps them.
        QStringList ids;
        for (int app = 0; app < kApps; ++app) {
            ids.append(QStringLiteral("org.example.App%1").arg(app));
            bench.playApp(ids.last(), 300 + 50 * app);
        }
        probe.start();
        const bool tapped = eventually(
            [&] {
                return std::all_of(ids.begin(), ids.end(),
                                   [&](const QString& id) { return bench.tapped(id); });
            },
            std::chrono::seconds(15));
        // Keeps timing 300 ms after the last tap, so work that follows the tapping still falls in
        // the start phase.
        spin(std::chrono::milliseconds(300));
        probe.stop();
        // A failure in any run returns only this row, discarding the other runs' figures.
        if (!tapped)
            return {{QStringLiteral("main-thread lateness"),
                     QStringLiteral("the applications were never tapped"),
                     {}}};
        startWorst.push_back(probe.worst());
        startStalls.push_back(probe.stalls());
        startBusy.push_back(probe.busiest());

        const AudioDevice* speakers = nullptr;
        for (const AudioDevice& device : bench.engine->outputDevices()) {
            if (device.uid == QStringLiteral("speakers"))
                speakers = &device;
        }
        if (!speakers)
            return {{QStringLiteral("main-thread lateness"), QStringLiteral("no speakers"), {}}};
        const QString uid = speakers->uid;
        double slowest = 0;
        int step = 0;
        QTimer drag;
        drag.setTimerType(Qt::PreciseTimer);
        drag.setInterval(16);
        QObject::connect(&drag, &QTimer::timeout, [&] {
            // Volume steps linearly from 1.0 at step 0 down to 0.5 at step 19.
            const float volume = 1.0f - 0.5f * float(step) / float(kFaderSteps - 1);
            const auto before = Clock_::now();
            bench.engine->setDeviceVolume(volume, uid);
            // Times only the setDeviceVolume call itself, in wall time, separately from the
            // probe's lateness.
            slowest = std::max(slowest, Milliseconds(Clock_::now() - before).count());
            if (++step == kFaderSteps)
                drag.stop();
        });
        probe.start();
        drag.start();
        eventually([&] { return step == kFaderSteps; }, std::chrono::seconds(10));
        spin(std::chrono::milliseconds(100));
        probe.stop();
        faderWorst.push_back(probe.worst());
        faderStalls.push_back(probe.stalls());
        faderBusy.push_back(probe.busiest());
        slowestWrite.push_back(slowest);
        // Back to unity before the idle phase, so the next run starts from the same volume.
        bench.engine->setDeviceVolume(1.0f, uid);

        // The floor: the same engine with nothing changing, only its own loops running.
        probe.start();
        spin(std::chrono::milliseconds(1500));
        probe.stop();
        idleWorst.push_back(probe.worst());
        idleStalls.push_back(probe.stalls());
        idleBusy.push_back(probe.busiest());

        // Dropping the engine and clients and pausing 300 ms keeps one run's shutdown out of the
        // next run's start phase.
        bench.engine.reset();
        bench.clients.clear();
        spin(std::chrono::milliseconds(300));
    }
    return {
        {QStringLiteral("main thread, 10 applications start"), result(startWorst, startStalls, startBusy),
         QStringLiteral("no stall > 8 ms")},
        {QStringLiteral("main thread, device fader (20 steps)"), result(faderWorst, faderStalls, faderBusy),
         QStringLiteral("no stall > 8 ms")},
        {QStringLiteral("  slowest fader write"), spread(slowestWrite, 2) + QStringLiteral(" ms"), {}},
        {QStringLiteral("main thread, nothing changing (floor)"),
         result(idleWorst, idleStalls, idleBusy),
         {}},
    };
}

} // namespace pwbench
