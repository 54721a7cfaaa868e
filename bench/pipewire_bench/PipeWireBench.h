// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The harness the PipeWire benchmarks share: a private daemon and session manager started as the
// PipeWire tests start them, the backend connected to it, the engine and the test's sine players,
// and the small helpers that wait, spin the event loop and summarise runs.

#include "MonitorRecorder.h"
#include "PipeWireTestDaemon.h"

#include "audio/common/DebugLog.h"
#include "audio/engine/AudioEngine.h"
#include "audio/tap/AppTapController.h"
#include "platform/coreaudio/Backend.h"
#include "platform/pipewire/PipeWireAudioHardware.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace pwbench {

using Clock_ = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Handles the main queue for a while, as the program's event loop would.
inline void spin(std::chrono::milliseconds duration)
{
    // Each pass handles pending events for at most 10 ms. The 2 ms sleep stops the loop from
    // polling nonstop when the queue is empty.
    const auto end = Clock_::now() + duration;
    while (Clock_::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

// Polls `condition` and handles events for up to 5 ms between tries. The condition is tested
// before the clock, so one already true returns true even with a zero deadline. Returns false only
// once the deadline has passed with the condition still false.
template <typename Condition> bool eventually(Condition condition, std::chrono::milliseconds deadline)
{
    const auto end = Clock_::now() + deadline;
    while (!condition()) {
        if (Clock_::now() > end)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return true;
}

// A CPU window's length: QUILLMERE_BENCH_SECONDS when set, else `fallback`.
inline std::chrono::milliseconds windowLength(std::chrono::milliseconds fallback)
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("QUILLMERE_BENCH_SECONDS").toDouble(&ok);
    // "0.25" gives 250 ms. An unset, non-numeric, zero or negative value falls back.
    return ok && seconds > 0 ? std::chrono::milliseconds(std::llround(seconds * 1000)) : fallback;
}

// Takes the values by copy, so sorting leaves the caller's vector as it was. An empty set gives 0.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    // An odd count takes the middle value. An even count averages the two middle ones: {1, 3, 5,
    // 7} gives (3 + 5) / 2 = 4.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

inline QString spread(const std::vector<double>& values, int decimals)
{
    if (values.empty())
        return QStringLiteral("no runs");
    // With decimals 1, {1, 3, 5, 7} reads "median 4.0 (1.0..7.0, n=4)".
    return QStringLiteral("median %1 (%2..%3, n=%4)")
        .arg(median(values), 0, 'f', decimals)
        .arg(*std::min_element(values.begin(), values.end()), 0, 'f', decimals)
        .arg(*std::max_element(values.begin(), values.end()), 0, 'f', decimals)
        .arg(values.size());
}

// One line of a results table, as three text cells.
struct Row {
    QString measure;
    QString result;
    QString goal;
};

// start() must succeed before newEngine() or playApp(). plays() dereferences `recorder` and
// tapped() dereferences `engine`, so the caller must set `recorder` and call newEngine() first.
class Bench {
public:
    bool start(QString* error)
    {
        // The daemon is started first so that connect() has a server to reach. The backend is
        // installed before any engine exists.
        if (!daemon.start(error))
            return false;
        hardware = pipewire::PipeWireAudioHardware::connect({}, error);
        if (!hardware)
            return false;
        coreaudio::installBackend(hardware);
        // The store lives in a fresh temporary directory, so each Bench starts without saved
        // settings.
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        DebugLog::reset();
        return true;
    }

    // Engine and recorder go before the clients are released and the backend is uninstalled, and
    // the hardware is shut down last. Members are destroyed afterwards in reverse order, so the
    // daemon goes last of all.
    ~Bench()
    {
        engine.reset();
        recorder.reset();
        clients.clear();
        coreaudio::installBackend(nullptr);
        if (hardware)
            hardware->shutdown();
    }

    void newEngine()
    {
        // The old engine is destroyed before the new one is built, so two engines never share the
        // defaults and backend.
        engine.reset();
        engine = std::make_unique<AudioEngine>(*defaults, Clock::system(),
                                               std::make_shared<sim::SimulatedWorkspace>());
    }

    std::shared_ptr<QProcess> playApp(const QString& id, double frequency, const QStringList& props = {})
    {
        // The sine client gets the frequency, the fixed 0.5, application.id, and application.name
        // set to the id's last dot-separated part ("org.example.Player" gives "Player"). Any
        // `props` are appended.
        auto client = daemon.startClient(
            QStringLiteral(QUILLMERE_TEST_SINE),
            QStringList{QString::number(frequency), QStringLiteral("0.5"),
                        QStringLiteral("application.id=") + id,
                        QStringLiteral("application.name=") + id.section(QLatin1Char('.'), -1)} +
                props);
        // Kept so the destructor releases every client.
        clients.push_back(client);
        return client;
    }

    bool tapped(const QString& id) const
    {
        const auto it = engine->controllers().find(id);
        return it != engine->controllers().end() && it->second->isActive();
    }

    // Waits until a sink's last window holds the frequency at about `amplitude`.
    bool plays(const char* sink, double frequency, double amplitude)
    {
        // Cleared first so that windows recorded before the call cannot count.
        recorder->clear(sink);
        return eventually(
            [&] {
                const double measured = recorder->amplitude(sink, frequency);
                if (measured < 0)
                    return false;
                // A negative reading means the recorder has no window yet. Tolerance is 0.03, so
                // 0.5 accepts 0.47 to 0.53. On a miss the sink is cleared, so the next poll judges
                // only a fresh window.
                if (std::abs(measured - amplitude) > 0.03)
                    recorder->clear(sink);
                return std::abs(measured - amplitude) <= 0.03;
            },
            std::chrono::seconds(20));
    }

    pwtest::PipeWireTestDaemon daemon;
    QTemporaryDir dir;
    std::shared_ptr<pipewire::PipeWireAudioHardware> hardware;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<pwtest::MonitorRecorder> recorder;
    std::unique_ptr<AudioEngine> engine;
    std::vector<std::shared_ptr<QProcess>> clients;
    // Starts at 0. Nothing in this class sets it.
    std::uint32_t quantum = 0;
};

} // namespace pwbench
