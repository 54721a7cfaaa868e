// SPDX-License-Identifier: GPL-3.0-or-later
// The whole panel, offscreen, with six applications playing.
//
// - ProcessLoad/SixAppsEngineOnly and ProcessLoad/SixAppsPanelShown: the process's CPU time per
//   second of wall time over 10 s on the real-time simulated system, the engine's loops running
//   (meters at 20 Hz), without a view and with the panel shown. The difference is what the panel
//   costs; the goal is at most 2 % of one core.
// - MeterTick: one meter tick as the meter loop brings it, with the panel shown: the engine reads
//   the levels and publishes them, and the repaints that show them run through the window's backing
//   store (the six row meters and the master bar) in the meters' shared frames, until the fades the
//   tick started have finished.
// - FaderDragEvent: one pointer move of a drag on a row's volume fader: the engine stores every
//   application's state, the row updates and repaints. The goal is under 0.5 ms wall. FaderDragEvent/
//   EngineOnly is the engine's part alone (the volume set and the states stored), measured beside it;
//   its goal is under 0.3 ms. The settings file lives in the temporary folder (check that it is on a
//   disk, not tmpfs): the store's writer thread writes it there during the run, as in the program.

#include "audio/common/DebugLog.h"
#include "audio/engine/AudioEngine.h"
#include "platform/coreaudio/Backend.h"
#include "platform/sim/Scenario.h"
#include "platform/sim/SimulatedAudioHardware.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/ApplicationServices.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"
#include "settings/AppSettings.h"
#include "settings/L10nTables.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/Fader.h"
#include "ui/kit/MeterFrames.h"
#include "ui/panel/AppRow.h"
#include "ui/panel/AppsSection.h"
#include "ui/panel/MenuBarPanel.h"
#include "ui/panel/PanelContent.h"

#include "ProcessLoad.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <memory>

namespace {

constexpr int playingApps = 6;

QString appID(int i)
{
    return QStringLiteral("org.example.Bench%1").arg(i);
}

QByteArray sixAppsScenario()
{
    QJsonArray processes;
    QJsonArray installed;
    for (int i = 0; i < playingApps; ++i) {
        processes.append(QJsonObject{
            {"pid", 800 + i},
            {"bundleID", appID(i)},
            {"executable", QStringLiteral("/usr/bin/bench%1").arg(i)},
            {"signal",
             QJsonObject{{"type", "sine"}, {"frequency", 200 + 150 * i}, {"amplitude", 0.2 + 0.1 * i}}}});
        installed.append(
            QJsonObject{{"bundleID", appID(i)},
                        {"path", QStringLiteral("/usr/share/applications/%1.desktop").arg(appID(i))},
                        {"displayName", QStringLiteral("Application %1").arg(i + 1)},
                        {"icon", QStringLiteral("bench%1").arg(i)}});
    }
    const QJsonObject root{{"devices", QJsonArray{QJsonObject{{"uid", "speakers"},
                                                              {"name", "Built-in Speakers"},
                                                              {"transport", "bltn"},
                                                              {"output", QJsonArray{2}},
                                                              {"volume", 0.7}},
                                                  QJsonObject{{"uid", "usb"},
                                                              {"name", "USB DAC"},
                                                              {"transport", "usb "},
                                                              {"output", QJsonArray{2}}}}},
                           {"defaultOutput", "speakers"},
                           {"processes", processes},
                           {"installedApps", installed}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

// The engine with six playing applications, started as the program starts it, and the panel when
// asked for.
struct SixApps {
    explicit SixApps(sim::SimulatedAudioHardware::ClockMode mode)
    {
        QString error;
        parsed = sim::Scenario::fromJson(sixAppsScenario(), &error);
        hardware = std::make_shared<sim::SimulatedAudioHardware>(mode);
        if (!parsed || !hardware->load(*parsed, &error))
            qFatal("scenario: %s", qPrintable(error));
        coreaudio::installBackend(hardware);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        DebugLog::reset();
        const std::shared_ptr<Clock> clock = mode == sim::SimulatedAudioHardware::ClockMode::RealTime
                                                 ? Clock::system()
                                                 : std::make_shared<ManualClock>();
        engine = std::make_unique<AudioEngine>(*defaults, clock,
                                               std::make_shared<sim::SimulatedWorkspace>(*parsed));
        localization = std::make_unique<LocalizationManager>(*defaults, QStringList{QStringLiteral("en")},
                                                             L10nTables::raw());
        settings = std::make_unique<AppSettings>(*defaults, services);
        engine->start();
    }

    ~SixApps()
    {
        panel.reset();
        engine->stop();
        engine.reset();
        coreaudio::installBackend(nullptr);
    }

    MenuBarPanel& showPanel()
    {
        panel = std::make_unique<MenuBarPanel>(*engine, *localization);
        panel->show();
        QCoreApplication::processEvents();
        return *panel;
    }

    QTemporaryDir dir;
    std::optional<sim::Scenario> parsed;
    std::shared_ptr<sim::SimulatedAudioHardware> hardware;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AudioEngine> engine;
    std::unique_ptr<LocalizationManager> localization;
    RecordingApplicationServices services;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<MenuBarPanel> panel;
};

void flushRepaints()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void BM_SixAppsEngineOnly(benchmark::State& state)
{
    SixApps live(sim::SimulatedAudioHardware::ClockMode::RealTime);
    panelbench::measureLoad(state);
    state.counters["taps"] = double(live.engine->controllers().size());
}
BENCHMARK(BM_SixAppsEngineOnly)->Name("ProcessLoad/SixAppsEngineOnly")->Apply(panelbench::loadRun);

void BM_SixAppsPanelShown(benchmark::State& state)
{
    SixApps live(sim::SimulatedAudioHardware::ClockMode::RealTime);
    live.showPanel();
    panelbench::measureLoad(state);
    state.counters["taps"] = double(live.engine->controllers().size());
}
BENCHMARK(BM_SixAppsPanelShown)->Name("ProcessLoad/SixAppsPanelShown")->Apply(panelbench::loadRun);

void BM_MeterTick(benchmark::State& state)
{
    SixApps live(sim::SimulatedAudioHardware::ClockMode::Manual);
    live.showPanel();
    qint64 frameTime = 0;
    MeterFrames::shared().setTimeSource([&frameTime] { return frameTime; });
    int tick = 0;
    for (auto _ : state) {
        // 50 ms of audio at levels that alternate, so every meter has something new to show.
        state.PauseTiming();
        for (int i = 0; i < playingApps; ++i) {
            const float amplitude = (tick + i) % 2 == 0 ? 0.15f : 0.85f;
            live.hardware->setProcessSignal(800 + i,
                                            {sim::SignalSpec::Type::Sine, 300.0 + 100 * i, amplitude});
        }
        live.hardware->advance(2400);
        ++tick;
        state.ResumeTiming();
        live.engine->pollLevels();
        flushRepaints();
        while (MeterFrames::shared().isRunning()) {
            frameTime += MeterFrames::frameMilliseconds;
            MeterFrames::shared().runFrame();
            flushRepaints();
        }
    }
    MeterFrames::shared().setTimeSource(nullptr);
}
BENCHMARK(BM_MeterTick)->Name("MeterTick")->Unit(benchmark::kMicrosecond);

void BM_FaderDragEvent(benchmark::State& state)
{
    SixApps live(sim::SimulatedAudioHardware::ClockMode::Manual);
    MenuBarPanel& panel = live.showPanel();
    AppRow* row = panel.content()->appsSection()->rows().value(0);
    Fader* fader = row->fader();
    const qreal y = fader->height() / 2.0;
    const auto send = [fader](QEvent::Type type, QPointF at, Qt::MouseButton button,
                              Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, fader->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(fader, &event);
    };
    send(QEvent::MouseButtonPress, {fader->width() - 2.0, y}, Qt::LeftButton, Qt::LeftButton);
    flushRepaints();
    int step = 0;
    for (auto _ : state) {
        // Back and forth over the fader, as a hand drags it at 60 events a second.
        const qreal x = fader->width() * (0.2 + 0.6 * ((step++ % 30) / 29.0));
        send(QEvent::MouseMove, {x, y}, Qt::NoButton, Qt::LeftButton);
        flushRepaints();
    }
    send(QEvent::MouseButtonRelease, {fader->width() / 2.0, y}, Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_FaderDragEvent)->Name("FaderDragEvent")->Unit(benchmark::kMicrosecond);

// The engine's part of a drag event alone, without any view: the volume set and every state stored.
void BM_SetVolumeOnly(benchmark::State& state)
{
    SixApps live(sim::SimulatedAudioHardware::ClockMode::Manual);
    int step = 0;
    for (auto _ : state)
        live.engine->setVolume(0.2f + 0.6f * float(step++ % 30) / 29.0f, appID(0));
}
BENCHMARK(BM_SetVolumeOnly)->Name("FaderDragEvent/EngineOnly")->Unit(benchmark::kMicrosecond);

} // namespace
