// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Shared set-up of the engine and tap tests: a simulated audio system on its manual clock,
// installed as the backend; a workspace from the same scenario; a user-defaults file in a
// temporary folder; and a manual wall clock for hold-offs and the aggregate wait.

#include "audio/AppTapController.h"
#include "audio/AudioEngine.h"
#include "audio/DebugLog.h"
#include "platform/coreaudio/Backend.h"
#include "platform/sim/Scenario.h"
#include "platform/sim/SimulatedAudioHardware.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>

class EngineFixture : public ::testing::Test {
protected:
    // Two wired outputs and a Bluetooth one; a player that plays a 1 kHz sine at half scale to the
    // default output, and a chat application that is silent.
    static QByteArray baseScenario()
    {
        return R"({
          "devices": [
            {"uid": "speakers", "name": "Built-in Speakers", "transport": "bltn", "sampleRate": 48000,
             "output": [2], "volume": 0.7, "mute": false},
            {"uid": "usb", "name": "USB DAC", "transport": "usb ", "sampleRate": 48000,
             "output": [2], "volume": 0.5},
            {"uid": "buds", "name": "Buds", "transport": "blue", "sampleRate": 48000, "output": [2]}
          ],
          "defaultOutput": "speakers",
          "defaultSystemOutput": "speakers",
          "processes": [
            {"pid": 501, "bundleID": "org.example.Player", "executable": "/usr/bin/player", "running": true,
             "signal": {"type": "sine", "frequency": 1000, "amplitude": 0.5}},
            {"pid": 502, "bundleID": "org.example.Chat", "executable": "/usr/bin/chat", "running": false,
             "signal": {"type": "silence"}}
          ],
          "installedApps": [
            {"bundleID": "org.example.Player", "path": "/usr/share/applications/org.example.Player.desktop",
             "displayName": "Player", "icon": "player"},
            {"bundleID": "org.example.Chat", "path": "/usr/share/applications/org.example.Chat.desktop",
             "displayName": "Chat", "icon": "chat"}
          ]
        })";
    }

    static constexpr const char* player = "org.example.Player";
    static constexpr const char* chat = "org.example.Chat";

    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        hardware =
            std::make_shared<sim::SimulatedAudioHardware>(sim::SimulatedAudioHardware::ClockMode::Manual);
        m_previousBackend = coreaudio::installBackend(hardware);
        defaults = std::make_unique<UserDefaults>(defaultsPath());
        // The trace stays off whatever the user's own defaults say.
        DebugLog::configure({QStringLiteral("tests")}, *defaults);
        loadScenario(baseScenario());
    }

    void TearDown() override
    {
        engine.reset();
        coreaudio::installBackend(m_previousBackend);
    }

    QString defaultsPath() const { return m_dir.filePath(QStringLiteral("defaults.json")); }

    void loadScenario(const QByteArray& json)
    {
        QString error;
        const auto scenario = sim::Scenario::fromJson(json, &error);
        ASSERT_TRUE(scenario) << error.toStdString();
        ASSERT_TRUE(hardware->load(*scenario, &error)) << error.toStdString();
        workspace = std::make_shared<sim::SimulatedWorkspace>(*scenario);
    }

    AudioEngine& makeEngine()
    {
        engine = std::make_unique<AudioEngine>(*defaults, clock, workspace);
        return *engine;
    }

    AudioEngine& startEngine()
    {
        makeEngine().start();
        return *engine;
    }

    // A new engine over the same defaults file, as after the program was quit and launched again.
    AudioEngine& restartEngine()
    {
        engine.reset();
        defaults = std::make_unique<UserDefaults>(defaultsPath());
        return startEngine();
    }

    // Plays `seconds` of audio through the simulated system, then forgets what the devices heard
    // so that the next measurement sees only what follows.
    void settle(double seconds = 0.3)
    {
        hardware->advance(std::uint32_t(seconds * 48000));
        hardware->clearCapturedAudio();
    }

    // The loudest sample of one channel of what the device played during the next `seconds`.
    float measure(const QString& uid, double seconds = 0.1, int channel = 0)
    {
        hardware->clearCapturedAudio();
        hardware->advance(std::uint32_t(seconds * 48000));
        return hardware->peak(uid, channel);
    }

    std::shared_ptr<AppTapController> tapOf(const QString& id) const
    {
        const auto& controllers = engine->controllers();
        const auto it = controllers.find(id);
        return it == controllers.end() ? nullptr : it->second;
    }

    bool nothingLeftInBackend() const
    {
        return hardware->taps().empty() && hardware->aggregates().empty() && hardware->ioProcCount() == 0;
    }

    std::shared_ptr<sim::SimulatedAudioHardware> hardware;
    std::shared_ptr<sim::SimulatedWorkspace> workspace;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AudioEngine> engine;

private:
    QTemporaryDir m_dir;
    std::shared_ptr<coreaudio::Backend> m_previousBackend;
};
