// SPDX-License-Identifier: GPL-3.0-or-later
// The panel's views on the real-time simulated audio system, offscreen. A music player plays a tune
// through its tap; the engine's loops run on the event loop as in the program.
//
// - ProcessLoad/EngineOnly and ProcessLoad/EditorOpen: the process's CPU time per second of wall
//   time over 10 s (QUILLMERE_BENCH_SECONDS to change it), without any view and with the player's
//   equaliser editor shown (its curve taking spectrum frames at 24 Hz). The difference is what the
//   open editor costs; the goal is at most 1.5 % of one core. ProcessLoad/SpectrumOnly takes the
//   snapshots without any view, to tell the analysis from the drawing.
// - CanvasFrame: one frame of the curve canvas (grid, 40 spectrum bars, the response, ten handles)
//   painted at the editor's size, at one and at two device pixels per point; the goal is under 1 ms.
// - EditorFrame: one spectrum frame of a shown editor through its window's backing store (the
//   well's border and hint laid over the curve included).
// - The whole panel's figures are in panel_bench/MenuBarPanelBench.cpp.

#include "audio/common/DebugLog.h"
#include "audio/engine/AudioEngine.h"
#include "audio/eq/EQPresetLibrary.h"
#include "platform/coreaudio/Backend.h"
#include "platform/sim/Scenario.h"
#include "platform/sim/SimulatedAudioHardware.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"
#include "settings/L10nTables.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/ThemedRoot.h"
#include "ui/panel/EQCurveCanvas.h"
#include "ui/panel/EQPanel.h"

#include "panel_bench/ProcessLoad.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>

namespace {

const QString player = QStringLiteral("org.example.Music");

constexpr const char* scenario = R"({
  "devices": [
    {"uid": "speakers", "name": "Built-in Speakers", "transport": "bltn", "output": [2], "volume": 0.7},
    {"uid": "monitors", "name": "Studio Monitors", "transport": "usb ", "output": [2]}
  ],
  "defaultOutput": "speakers",
  "processes": [
    {"pid": 601, "bundleID": "org.example.Music", "executable": "/usr/bin/music",
     "signal": {"type": "tune", "amplitude": 0.6}}
  ],
  "installedApps": [
    {"bundleID": "org.example.Music", "path": "/usr/share/applications/org.example.Music.desktop",
     "displayName": "Music", "icon": "multimedia-player"}
  ]
})";

// The engine started on the real-time simulated system, as the program runs it.
struct LiveEngine {
    LiveEngine()
    {
        QString error;
        parsed = sim::Scenario::fromJson(scenario, &error);
        hardware =
            std::make_shared<sim::SimulatedAudioHardware>(sim::SimulatedAudioHardware::ClockMode::RealTime);
        if (!parsed || !hardware->load(*parsed, &error))
            qFatal("scenario: %s", qPrintable(error));
        coreaudio::installBackend(hardware);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        DebugLog::reset();
        engine = std::make_unique<AudioEngine>(*defaults, Clock::system(),
                                               std::make_shared<sim::SimulatedWorkspace>(*parsed));
        localization = std::make_unique<LocalizationManager>(*defaults, QStringList{QStringLiteral("en")},
                                                             L10nTables::raw());
        engine->start();
        // Every run filters through the same curve, so the editor's runs differ only by the view.
        engine->applyPreset(EQPresetLibrary::builtIn()[6], player);
    }

    ~LiveEngine()
    {
        engine->stop();
        localization.reset();
        engine.reset();
        coreaudio::installBackend(nullptr);
    }

    QTemporaryDir dir;
    std::optional<sim::Scenario> parsed;
    std::shared_ptr<sim::SimulatedAudioHardware> hardware;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<LocalizationManager> localization;
};

void BM_ProcessLoad_EngineOnly(benchmark::State& state)
{
    LiveEngine live;
    panelbench::measureLoad(state);
    state.counters["taps"] = double(live.engine->controllers().size());
}
BENCHMARK(BM_ProcessLoad_EngineOnly)->Name("ProcessLoad/EngineOnly")->Apply(panelbench::loadRun);

void BM_ProcessLoad_EditorOpen(benchmark::State& state)
{
    LiveEngine live;
    // Opening the editor is what switches the player's spectrum on; its cost counts.
    live.engine->setExpandedApp(player);
    ThemedRoot window(new EQPanel(*live.engine, *live.localization, player));
    window.resize(368, window.heightForWidth(368));
    window.show();
    panelbench::measureLoad(state);
    state.counters["taps"] = double(live.engine->controllers().size());
}
BENCHMARK(BM_ProcessLoad_EditorOpen)->Name("ProcessLoad/EditorOpen")->Apply(panelbench::loadRun);

void BM_ProcessLoad_SpectrumOnly(benchmark::State& state)
{
    LiveEngine live;
    live.engine->setExpandedApp(player);
    QTimer frames;
    frames.setInterval(EQPanel::frameInterval);
    QObject::connect(&frames, &QTimer::timeout,
                     [&] { benchmark::DoNotOptimize(live.engine->spectrumSnapshot(player)); });
    frames.start();
    panelbench::measureLoad(state);
}
BENCHMARK(BM_ProcessLoad_SpectrumOnly)->Name("ProcessLoad/SpectrumOnly")->Apply(panelbench::loadRun);

void BM_CanvasFrame(benchmark::State& state)
{
    const qreal ratio = qreal(state.range(0));
    ThemedRoot root(new EQCurveCanvas(EQPanel::curveRange));
    auto* canvas = static_cast<EQCurveCanvas*>(root.content());
    root.resize(364, 84);
    canvas->setSettings(EQPresetLibrary::builtIn()[6].settings(true));
    QImage image(QSize(364, 84) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    std::vector<float> spectrum(40);
    int frame = 0;
    for (auto _ : state) {
        // A new spectrum each frame, as the editor's snapshots bring.
        for (std::size_t bar = 0; bar < spectrum.size(); ++bar)
            spectrum[bar] = float(0.5 + 0.45 * std::sin(0.3 * double(bar) + 0.2 * frame));
        ++frame;
        canvas->setSpectrum(spectrum);
        image.fill(Qt::transparent);
        canvas->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_CanvasFrame)->Name("CanvasFrame/pixelRatio")->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One spectrum frame of a shown editor, as the 24 Hz timer brings it: the new bars handed to the
// canvas and the repaint that follows, through the window's backing store (the well's border and
// hint over the curve included).
void BM_EditorFrame(benchmark::State& state)
{
    LiveEngine live;
    ThemedRoot window(new EQPanel(*live.engine, *live.localization, player));
    window.resize(368, window.heightForWidth(368));
    window.show();
    QCoreApplication::processEvents();
    auto* canvas = window.findChild<EQCurveCanvas*>();
    std::vector<float> spectrum(40);
    int frame = 0;
    for (auto _ : state) {
        for (std::size_t bar = 0; bar < spectrum.size(); ++bar)
            spectrum[bar] = float(0.5 + 0.45 * std::sin(0.3 * double(bar) + 0.2 * frame));
        ++frame;
        canvas->setSpectrum(spectrum);
        canvas->repaint();
    }
}
BENCHMARK(BM_EditorFrame)->Name("EditorFrame")->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
