// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's two periodic passes on the simulated audio system: one application-list pass over
// 200 process objects in 60 applications (every one tapped already, as in steady use), and one
// meter tick over 50 taps. Reported per pass; the list pass should stay under 2 ms.

#include "audio/engine/AudioEngine.h"
#include "audio/common/DebugLog.h"
#include "platform/coreaudio/Backend.h"
#include "platform/sim/SimulatedAudioHardware.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace {

// An audio system with one output and `apps` applications over `processes` process objects,
// spread as evenly as they go; every application plays.
struct EngineSetup {
    EngineSetup(int apps, int processes)
    {
        // In manual clock mode the simulated hardware makes audio only when advance() is called,
        // so setup decides how much signal exists before any pass.
        hardware =
            std::make_shared<sim::SimulatedAudioHardware>(sim::SimulatedAudioHardware::ClockMode::Manual);
        // The engine reaches this hardware through the installed backend, so it must be installed
        // before the engine is built; the destructor uninstalls it again.
        coreaudio::installBackend(hardware);
        sim::DeviceSpec speakers;
        speakers.uid = QStringLiteral("speakers");
        speakers.name = QStringLiteral("Speakers");
        speakers.transport = coreaudio::kAudioDeviceTransportTypeBuiltIn;
        speakers.output = {2};
        hardware->addDevice(speakers);
        hardware->setDefaultOutput(speakers.uid);

        workspace = std::make_shared<sim::SimulatedWorkspace>();
        for (int app = 0; app < apps; ++app) {
            const QString bundleID = QStringLiteral("org.example.App%1").arg(app);
            workspace->addInstalledApp({bundleID,
                                        QStringLiteral("/usr/share/applications/%1.desktop").arg(bundleID),
                                        QStringLiteral("App %1").arg(app),
                                        {}});
        }
        for (int process = 0; process < processes; ++process) {
            sim::ProcessSpec spec;
            spec.pid = 1000 + process;
            // Processes are dealt round robin: with 200 processes over 60 applications, App0 to
            // App19 get four each and App20 to App59 get three (60 × 3 + 20 = 200).
            spec.bundleID = QStringLiteral("org.example.App%1").arg(process % apps);
            spec.running = true;
            spec.signal = {sim::SignalSpec::Type::Sine, 440.0, 0.2f};
            hardware->addProcess(spec);
        }

        // The settings file lives in the temporary folder, so each setup starts with no stored
        // state and leaves none behind.
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        DebugLog::reset();
        engine = std::make_unique<AudioEngine>(*defaults, std::make_shared<ManualClock>(), workspace);
        engine->reloadDevices();
        // This first list pass lists and taps the applications; the benchmarks check both counts
        // before timing.
        engine->refreshApps();
        // Advances 512 frames, so the playing processes have produced signal before the first
        // timed pass.
        hardware->advance(512);
    }

    ~EngineSetup()
    {
        // The engine is destroyed while its backend is still installed; the members alone would be
        // destroyed only after the uninstall below.
        engine.reset();
        coreaudio::installBackend(nullptr);
    }

    QTemporaryDir dir;
    std::shared_ptr<sim::SimulatedAudioHardware> hardware;
    std::shared_ptr<sim::SimulatedWorkspace> workspace;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AudioEngine> engine;
};

void BM_RefreshApps(benchmark::State& state)
{
    EngineSetup setup(60, 200);
    if (setup.engine->apps().size() != 60 || setup.engine->controllers().size() != 60)
        state.SkipWithError("setup did not list and tap 60 applications");
    // Only repeat passes are timed: every application is already listed and tapped, so each pass
    // measures the steady list.
    for (auto _ : state)
        setup.engine->refreshApps();
    state.counters["apps"] = double(setup.engine->apps().size());
}
BENCHMARK(BM_RefreshApps)->Unit(benchmark::kMicrosecond);

void BM_PollLevels(benchmark::State& state)
{
    // One process per application, so there are 50 taps.
    EngineSetup setup(50, 50);
    if (setup.engine->controllers().size() != 50)
        state.SkipWithError("setup did not tap 50 applications");
    for (auto _ : state)
        setup.engine->pollLevels();
    state.counters["taps"] = double(setup.engine->controllers().size());
}
BENCHMARK(BM_PollLevels)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    // The engine's Qt objects need the application instance; no event loop runs, so only the
    // direct calls drive the passes.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
