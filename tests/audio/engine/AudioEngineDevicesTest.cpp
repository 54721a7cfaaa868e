// SPDX-License-Identifier: GPL-3.0-or-later
// Output devices: following the default output, routes to devices that vanish or are hidden, and
// the device controls.
#include "audio/fixtures/EngineFixture.h"
#include "support/LogCapture.h"

#include "audio/devices/DeviceVolume.h"

#include <QCoreApplication>

namespace {

constexpr const char* radio = "org.example.Radio";

class AudioEngineDevicesTest : public EngineFixture {
protected:
    // A second playing application, quieter and lower than the player, so each device's peak
    // tells which of the two it plays.
    void addRadio()
    {
        sim::ProcessSpec process;
        process.pid = 601;
        process.bundleID = QString::fromLatin1(radio);
        process.executable = QStringLiteral("/usr/bin/radio");
        process.running = true;
        process.signal = {sim::SignalSpec::Type::Sine, 440.0, 0.25f};
        hardware->addProcess(process);
        workspace->addInstalledApp({radio, "/usr/share/applications/radio.desktop", "Radio", "radio"});
    }

    // Runs queued main-thread work (listener deliveries and the reloads they post).
    static void runMainQueue()
    {
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
};

TEST_F(AudioEngineDevicesTest, DefaultSystemOutputNotificationAlsoRereadsTheDefaultOutput)
{
    AudioEngine& e = startEngine();
    const coreaudio::AudioObjectID usb = hardware->deviceID(QStringLiteral("usb"));
    hardware->overrideProperty(coreaudio::kAudioObjectSystemObject,
                               {coreaudio::kAudioHardwarePropertyDefaultOutputDevice},
                               QByteArray(reinterpret_cast<const char*>(&usb), sizeof(usb)));
    hardware->setDefaultSystemOutput(QStringLiteral("usb"));
    runMainQueue();
    EXPECT_EQ(e.defaultOutputUID(), "usb");
    EXPECT_EQ(tapOf(player)->targetDeviceUIDs(), QStringList{"usb"});
}

TEST_F(AudioEngineDevicesTest, TapThatCannotFollowTheDefaultIsLoggedAndBuiltAgainLater)
{
    LogCapture log;
    AudioEngine& e = startEngine();
    hardware->failCall(sim::Call::CreateProcessTap, -50);
    hardware->setDefaultOutput(QStringLiteral("usb"));
    runMainQueue();
    EXPECT_EQ(log.count(QStringLiteral("Failed to follow default device: Could not create the audio tap "
                                       "(OSStatus -50).")),
              1);
    ASSERT_TRUE(tapOf(player));
    EXPECT_FALSE(tapOf(player)->isActive());

    hardware->clearFault(sim::Call::CreateProcessTap);
    e.refreshApps();
    ASSERT_TRUE(tapOf(player) && tapOf(player)->isActive());
    EXPECT_EQ(tapOf(player)->targetDeviceUIDs(), QStringList{"usb"});
}

TEST_F(AudioEngineDevicesTest, DefaultChosenInTheProgramMovesFollowingTapsAtOnce)
{
    AudioEngine& e = startEngine();
    e.setDefaultOutput(QStringLiteral("usb"));

    EXPECT_EQ(hardware->defaultOutputUID(), "usb");
    EXPECT_EQ(e.defaultOutputUID(), "usb");
    EXPECT_EQ(tapOf(player)->targetDeviceUIDs(), QStringList{"usb"});
    EXPECT_TRUE(tapOf(player)->isActive());

    e.setDefaultOutput(QStringLiteral("not-a-device"));
    EXPECT_EQ(e.defaultOutputUID(), "usb");
}

TEST_F(AudioEngineDevicesTest, NoDefaultOutputMovesNothing)
{
    AudioEngine& e = startEngine();
    hardware->overrideProperty(coreaudio::kAudioObjectSystemObject,
                               {coreaudio::kAudioHardwarePropertyDefaultOutputDevice}, QByteArray(4, '\0'));
    e.reloadDevices();
    EXPECT_EQ(e.defaultOutputUID(), std::nullopt);
    EXPECT_EQ(tapOf(player)->targetDeviceUIDs(), QStringList{"speakers"});
    EXPECT_TRUE(tapOf(player)->isActive());
}

TEST_F(AudioEngineDevicesTest, RoutedDeviceUnplugged)
{
    AudioEngine& e = startEngine();
    e.setRoute(QStringList{"usb", "speakers"}, player);
    settle();

    // A live tap keeps playing on what is left, and the route stays as the user chose it.
    hardware->setDevicePresent(QStringLiteral("usb"), false);
    e.reloadDevices();
    e.refreshApps();
    EXPECT_EQ(e.outputDevices().size(), 2);
    EXPECT_EQ(e.appStates()[player].routeDeviceUIDs, (QStringList{"usb", "speakers"}));
    EXPECT_NEAR(measure("speakers"), 0.5f, 0.01f);

    // A tap built now joins only the devices that are present, at the fallback rate.
    e.setIgnored(true, player);
    e.setIgnored(false, player);
    const auto tap = tapOf(player);
    ASSERT_TRUE(tap && tap->isActive());
    EXPECT_EQ(tap->eq().sampleRate(), 48000.0f);
    ASSERT_EQ(hardware->aggregates().size(), 1u);
    EXPECT_EQ(hardware->aggregates().front().description.value("master"), "speakers");
    EXPECT_EQ(hardware->aggregates().front().description.value("stacked"), false);

    // With no routed device present, the rebuild fails and the application stays listed, untapped.
    e.setRoute(QStringList{"usb"}, player);
    EXPECT_EQ(e.lastErrorMessage(), "No output device is available.");
    EXPECT_EQ(e.apps().size(), 1);
    EXPECT_FALSE(tapOf(player)->isActive());
    EXPECT_TRUE(nothingLeftInBackend());
    EXPECT_NEAR(measure("speakers"), 0.5f, 0.001f); // heard natively
}

TEST_F(AudioEngineDevicesTest, HidingADeviceClearsTheRoutesThatNameIt)
{
    addRadio();
    AudioEngine& e = startEngine();
    e.setRoute(QStringList{"speakers", "usb"}, player);
    e.setRoute(QStringList{"buds"}, radio);

    e.hideDevice(QStringLiteral("usb"));

    EXPECT_EQ(e.appStates()[player].routeDeviceUIDs, std::nullopt);
    EXPECT_TRUE(e.appStates()[player].isPinned);
    EXPECT_EQ(e.appStates()[radio].routeDeviceUIDs, QStringList{"buds"});
    EXPECT_EQ(tapOf(player)->targetDeviceUIDs(), QStringList{"speakers"});
    EXPECT_EQ(defaults->value(AudioEngine::hiddenDevicesKey).toStringList(), QStringList{"usb"});
    const auto stored = AppAudioState::decode(defaults->value(AudioEngine::storageKey).toByteArray());
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)[player].routeDeviceUIDs, std::nullopt);

    // Hidden devices stay real outputs, flagged.
    ASSERT_EQ(e.outputDevices().size(), 3);
    const auto usb = std::find_if(e.outputDevices().begin(), e.outputDevices().end(),
                                  [](const AudioDevice& d) { return d.uid == "usb"; });
    EXPECT_TRUE(usb->isHiddenByUser);
    ASSERT_EQ(e.hiddenDevices().size(), 1);
    EXPECT_EQ(e.hiddenDevices().first().uid, "usb");

    e.hideDevice(QStringLiteral("usb"));
    EXPECT_EQ(defaults->value(AudioEngine::hiddenDevicesKey).toStringList(), QStringList{"usb"});
    e.unhideDevice(QStringLiteral("usb"));
    EXPECT_TRUE(defaults->value(AudioEngine::hiddenDevicesKey).toStringList().isEmpty());
    EXPECT_TRUE(e.hiddenDevices().isEmpty());
    EXPECT_EQ(e.appStates()[player].routeDeviceUIDs, std::nullopt); // not restored
}

TEST_F(AudioEngineDevicesTest, VolumeAndMuteControls)
{
    AudioEngine& e = startEngine();
    EXPECT_FLOAT_EQ(e.deviceVolumes().value("speakers"), 0.7f);
    EXPECT_FALSE(e.deviceVolumes().contains("buds"));
    EXPECT_FALSE(e.deviceMutes().contains("usb"));

    const auto speakers = hardware->deviceID(QStringLiteral("speakers"));
    for (const auto& [asked, written] :
         {std::pair{1.3f, 1.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.4f, 0.4f}}) {
        e.setDeviceVolume(asked, QStringLiteral("speakers"));
        EXPECT_FLOAT_EQ(e.deviceVolumes().value("speakers"), written);
        EXPECT_FLOAT_EQ(DeviceVolume::volume(speakers).value_or(-1), written);
    }

    // A device without a mute control still toggles in the published state until the next read.
    e.toggleDeviceMute(QStringLiteral("usb"));
    EXPECT_EQ(e.deviceMutes().value("usb"), true);
    e.toggleDeviceMute(QStringLiteral("usb"));
    EXPECT_EQ(e.deviceMutes().value("usb"), false);
    e.reloadDevices();
    EXPECT_FALSE(e.deviceMutes().contains("usb"));

    e.toggleDeviceMute(QStringLiteral("speakers"));
    EXPECT_EQ(DeviceVolume::isMuted(speakers), true);
}

TEST_F(AudioEngineDevicesTest, AChosenSampleRateIsWrittenAndPublishedAtOnce)
{
    QByteArray scenario = baseScenario();
    scenario.replace(R"("uid": "usb", "name": "USB DAC", "transport": "usb ", "sampleRate": 48000,)",
                     R"("uid": "usb", "name": "USB DAC", "transport": "usb ", "sampleRate": 48000,
                        "sampleRates": [[44100, 44100], [48000, 48000], [96000, 96000]],)");
    loadScenario(scenario);
    AudioEngine& e = startEngine();
    const auto usb = [&e] {
        for (const AudioDevice& device : e.outputDevices()) {
            if (device.uid == QStringLiteral("usb"))
                return device;
        }
        return AudioDevice{};
    };
    ASSERT_EQ(usb().offeredSampleRates, (QList<double>{44100, 48000, 96000}));

    e.setDeviceSampleRate(96000, QStringLiteral("usb"));
    EXPECT_EQ(usb().sampleRate, 96000); // without waiting for the next pass of the devices
    e.setDeviceSampleRate(44100, QStringLiteral("unplugged"));
    EXPECT_EQ(usb().sampleRate, 96000);
}

TEST_F(AudioEngineDevicesTest, ReloadThatFindsNothingNewNotifiesNobody)
{
    AudioEngine& e = startEngine();
    int notifications = 0;
    for (auto signal : {&AudioEngine::outputDevicesChanged, &AudioEngine::inputDevicesChanged,
                        &AudioEngine::defaultOutputUIDChanged, &AudioEngine::deviceVolumesChanged,
                        &AudioEngine::deviceMutesChanged})
        QObject::connect(&e, signal, [&] { ++notifications; });
    e.reloadDevices();
    EXPECT_EQ(notifications, 0);

    hardware->setDevicePresent(QStringLiteral("buds"), false);
    e.reloadDevices();
    EXPECT_EQ(notifications, 1);
}

} // namespace

TEST_F(AudioEngineDevicesTest, AStoppedAudioSystemIsTheLastErrorAndWhatItListsNowShowsAtOnce)
{
    AudioEngine& e = startEngine();
    ASSERT_TRUE(e.controllers().count(player));
    // The system lists nothing any more; the engine hears of it before its next pass.
    hardware->setDevicePresent(QStringLiteral("usb"), false);
    hardware->removeProcess(501);

    e.reportAudioSystemStopped();

    EXPECT_EQ(e.lastTapError(), TapError::audioSystemStopped());
    for (const AudioDevice& device : e.outputDevices())
        EXPECT_NE(device.uid, QStringLiteral("usb"));
    EXPECT_TRUE(e.apps().isEmpty());
    // The application went with the system; its tap waits for it to come back.
    ASSERT_TRUE(tapOf(player));
    EXPECT_TRUE(tapOf(player)->isActive());
}

// The system stops with two tapped applications and comes back; one application returns as a new
// process. Its tap is the one kept, with its state, rebuilt on the new process; the tap of the
// application that never returns goes at the first pass after the grace, not before.
TEST_F(AudioEngineDevicesTest,
       TapsKeptWhileTheSystemStoppedFollowTheirReturningApplicationsAndTheRestGoAfterTheGrace)
{
    addRadio();
    AudioEngine& e = startEngine();
    e.setVolume(0.5f, player);
    e.setMuted(true, radio);
    const std::shared_ptr<AppTapController> kept = tapOf(player);
    ASSERT_TRUE(kept && tapOf(radio));
    const std::vector<coreaudio::AudioObjectID> before = kept->app()->processObjectIDs();

    hardware->removeProcess(501);
    hardware->removeProcess(601);
    e.reportAudioSystemStopped();
    for (int pass = 0; pass < 3; ++pass) { // a long stop: the engine's passes find nothing
        clock->advance(AudioEngine::pollInterval);
        e.refreshApps();
    }
    endTurn();
    EXPECT_TRUE(e.apps().isEmpty());
    EXPECT_EQ(tapOf(player), kept);
    ASSERT_TRUE(tapOf(radio));

    sim::ProcessSpec process;
    process.pid = 511;
    process.bundleID = QString::fromLatin1(player);
    process.executable = QStringLiteral("/usr/bin/player");
    process.running = true;
    process.signal = {sim::SignalSpec::Type::Sine, 1000.0, 0.5f};
    hardware->addProcess(process);
    e.reportAudioSystemRunning();
    e.refreshApps();

    ASSERT_EQ(e.apps().size(), 1);
    EXPECT_EQ(tapOf(player), kept);
    EXPECT_TRUE(kept->isActive());
    EXPECT_EQ(kept->app(), e.apps().first()) << "the tap follows the listed object";
    EXPECT_NE(kept->app()->processObjectIDs(), before);
    settle();
    EXPECT_NEAR(measure("speakers"), 0.5f * 0.25f, 0.01f) << "at its stored level";

    clock->advance(AudioEngine::returnGrace - std::chrono::seconds(1));
    e.refreshApps();
    EXPECT_TRUE(tapOf(radio)) << "still within the grace";
    clock->advance(std::chrono::seconds(1));
    e.refreshApps();
    EXPECT_FALSE(tapOf(radio));
    EXPECT_EQ(tapOf(player), kept);
    endTurn();
    EXPECT_EQ(hardware->taps().size(), 1u);
}

TEST_F(AudioEngineDevicesTest, TheSystemsReturnClearsOnlyTheStoppedError)
{
    AudioEngine& e = startEngine();
    e.reportAudioSystemStopped();
    e.reportAudioSystemRunning();
    EXPECT_FALSE(e.lastTapError());
    EXPECT_FALSE(e.lastErrorMessage());

    // A failure of the engine's own stays until a later failure replaces it.
    hardware->setDevicePresent(QStringLiteral("usb"), false);
    e.setRoute(QStringList{"usb"}, player);
    ASSERT_EQ(e.lastErrorMessage(), "No output device is available.");
    e.reportAudioSystemRunning();
    EXPECT_EQ(e.lastErrorMessage(), "No output device is available.");
}
