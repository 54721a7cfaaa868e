// SPDX-License-Identifier: GPL-3.0-or-later
// The engine on the simulated system's wall clock: taps render on IO threads of their own while
// the main thread changes everything a user can change. Its value is in the ThreadSanitizer
// build, where any data race between the two sides ends the run with a report; in a normal
// build it still checks that the taps keep rendering and that stopping leaves nothing behind.

#include "audio/fixtures/EngineFixture.h"

#include "audio/eq/EQPresetLibrary.h"

#include <QCoreApplication>

#include <chrono>
#include <thread>

namespace {

class AudioEngineRealTime : public EngineFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        hardware =
            std::make_shared<sim::SimulatedAudioHardware>(sim::SimulatedAudioHardware::ClockMode::RealTime);
        m_previous = coreaudio::installBackend(hardware);
        defaults = std::make_unique<UserDefaults>(m_dir.filePath(QStringLiteral("defaults.json")));
        DebugLog::reset();
        loadScenario(baseScenario());
    }

    void TearDown() override
    {
        engine.reset();
        coreaudio::installBackend(m_previous);
        hardware.reset();
    }

    // Lets the IO thread render at least one more cycle of the player's tap, handling queued
    // notifications meanwhile. False when none came within the (generous) limit.
    bool awaitCycle()
    {
        const auto controller = tapOf(QString::fromLatin1(player));
        if (!controller)
            return false;
        const std::uint64_t before = controller->render().renderedFrames.load(std::memory_order_relaxed);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (controller->render().renderedFrames.load(std::memory_order_relaxed) == before) {
            if (std::chrono::steady_clock::now() > limit)
                return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<coreaudio::Backend> m_previous;
};

TEST_F(AudioEngineRealTime, MainThreadChangesWhileTapsRender)
{
    AudioEngine& e = startEngine();
    const QString id = QString::fromLatin1(player);
    ASSERT_TRUE(tapOf(id));
    ASSERT_TRUE(awaitCycle());

    const auto& presets = EQPresetLibrary::builtIn();
    for (int round = 0; round < 12; ++round) {
        e.setVolume(round % 2 ? 0.3f : 0.9f, id);
        e.setBoost(1.0f + float(round % 3), id);
        e.setMuted(round % 4 == 1, id);
        e.setEQGain(float(round % 7) - 3.0f, round % 10, id);
        e.setEQPreamp(float(round % 5) - 2.0f, id);
        e.setEQBandsEnabled(round % 3 != 2, id);
        e.applyPreset(presets[std::size_t(round) % presets.size()], id);
        e.setExpandedApp(round % 2 ? std::optional<QString>(id) : std::nullopt);
        (void)e.spectrumSnapshot(id);
        e.pollLevels();
        ASSERT_TRUE(awaitCycle()) << "round " << round;

        switch (round % 4) {
        case 0:
            e.setRoute(QStringList{QStringLiteral("usb"), QStringLiteral("speakers")}, id);
            break;
        case 1:
            e.setRoute(std::nullopt, id);
            break;
        case 2:
            e.setDefaultOutput(round % 8 == 2 ? QStringLiteral("usb") : QStringLiteral("speakers"));
            break;
        case 3:
            // The system's own default changes; its notification reaches the engine queued.
            hardware->setDefaultOutput(round % 8 == 3 ? QStringLiteral("speakers") : QStringLiteral("usb"));
            break;
        }
        ASSERT_TRUE(awaitCycle()) << "round " << round;
        (void)e.spectrumSnapshot(id);
        e.pollLevels();
    }
    e.resetAllAppStates();
    ASSERT_TRUE(awaitCycle());

    e.stop();
    EXPECT_TRUE(nothingLeftInBackend());
}

// The paths that tear a rendering tap down or rebuild it from the main thread: the route's device
// unplugged, the application's processes changing, the application ignored and listed again, and
// a tap released as capture-blocked.
TEST_F(AudioEngineRealTime, TapsTornDownAndRebuiltWhileRendering)
{
    AudioEngine& e = startEngine();
    const QString id = QString::fromLatin1(player);
    ASSERT_TRUE(awaitCycle());

    e.setRoute(QStringList{QStringLiteral("usb")}, id);
    ASSERT_TRUE(awaitCycle());
    hardware->setDevicePresent(QStringLiteral("usb"), false);
    e.reloadDevices();
    e.refreshApps();
    hardware->setDevicePresent(QStringLiteral("usb"), true);
    e.setRoute(std::nullopt, id);
    ASSERT_TRUE(awaitCycle());

    sim::ProcessSpec helper;
    helper.pid = 601;
    helper.bundleID = QStringLiteral("org.example.Player");
    helper.executable = QStringLiteral("/usr/bin/player-helper");
    helper.running = true;
    helper.signal.type = sim::SignalSpec::Type::Sine;
    ASSERT_NE(hardware->addProcess(helper), 0u);
    e.refreshApps();
    ASSERT_TRUE(awaitCycle());
    hardware->removeProcess(601);
    e.refreshApps();
    ASSERT_TRUE(awaitCycle());

    e.setIgnored(true, id);
    e.setIgnored(false, id);
    ASSERT_TRUE(awaitCycle());

    hardware->setCaptureDenied(true);
    // A cycle already under way when capture was denied may still carry audio; let it finish
    // before the retry clears what the taps saw, or it would mark the silent tap as heard.
    ASSERT_TRUE(awaitCycle());
    ASSERT_TRUE(awaitCycle());
    e.retryAudioCapture();
    ASSERT_TRUE(awaitCycle());
    for (qint64 tick = 0; tick <= AudioEngine::silentTicksBeforeRelease + 1 && tapOf(id); ++tick) {
        e.pollLevels();
        if (tick % 20 == 0) {
            ASSERT_TRUE(!tapOf(id) || awaitCycle());
        }
    }
    EXPECT_TRUE(e.audioCaptureBlocked());
    EXPECT_FALSE(tapOf(id));

    e.stop();
    EXPECT_TRUE(nothingLeftInBackend());
}

} // namespace
