// SPDX-License-Identifier: GPL-3.0-or-later
// The engine, unchanged, on a real graph: applications are test programs playing sines, and what
// each sink plays is recorded from its monitor and measured per frequency.

#include "PipeWireFixture.h"

#include "audio/engine/AudioEngine.h"
#include "audio/tap/AppTapController.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"

#include <QTemporaryDir>

namespace pwtest {
namespace {

const QString kPlayer = QStringLiteral("org.example.Player");
const QString kRadio = QStringLiteral("org.example.Radio");

class PipeWireEngineTest : public PipeWireFixture {
protected:
    void SetUp() override
    {
        PipeWireFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        recorder = std::make_unique<MonitorRecorder>();
        ASSERT_TRUE(recorder->connected());
        for (const char* sink : kSinks)
            recorder->record(sink);
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        engine = std::make_unique<AudioEngine>(*defaults, Clock::system(),
                                               std::make_shared<sim::SimulatedWorkspace>());
    }

    void TearDown() override
    {
        if (engine)
            engine->stop();
        engine.reset();
        recorder.reset();
        PipeWireFixture::TearDown();
    }

    std::shared_ptr<QProcess> playApp(const QString& id, double frequency)
    {
        return play(frequency, 0.5,
                    {QStringLiteral("application.id=") + id,
                     QStringLiteral("application.name=") + id.section(QLatin1Char('.'), -1)});
    }

    const AudioDevice* device(const QString& uid) const
    {
        for (const AudioDevice& device : engine->outputDevices()) {
            if (device.uid == uid)
                return &device;
        }
        return nullptr;
    }

    bool tapped(const QString& id) const
    {
        const auto it = engine->controllers().find(id);
        return it != engine->controllers().end() && it->second->isActive();
    }

    // Waits until the sink carries the frequency at about this amplitude, measured over audio
    // recorded after the call.
    bool plays(const char* sink, double frequency, double amplitude, double tolerance = 0.03)
    {
        double last = -1;
        const bool reached = recorder->reaches(
            sink, frequency, amplitude, tolerance, [](auto condition) { return eventually(condition); },
            &last);
        if (!reached)
            ADD_FAILURE() << sink << " at " << frequency << " Hz: " << last << ", expected " << amplitude;
        return reached;
    }

    QTemporaryDir dir;
    std::unique_ptr<MonitorRecorder> recorder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AudioEngine> engine;
};

TEST_F(PipeWireEngineTest, GainEqualiserAndMuteShapeWhatTheApplicationPlays)
{
    playApp(kPlayer, 1000);
    ASSERT_TRUE(plays("speakers", 1000, 0.5));
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));
    EXPECT_TRUE(plays("speakers", 1000, 0.5));

    // volume² × boost
    engine->setVolume(0.5f, kPlayer);
    engine->setBoost(2.0f, kPlayer);
    EXPECT_TRUE(plays("speakers", 1000, 0.25));

    // +6 dB at the 1 kHz band doubles a 1 kHz sine.
    engine->setEQGain(6.0f, 5, kPlayer);
    EXPECT_TRUE(plays("speakers", 1000, 0.5, 0.04));

    engine->setMuted(true, kPlayer);
    EXPECT_TRUE(plays("speakers", 1000, 0.0, 0.002));
}

TEST_F(PipeWireEngineTest, ARouteTakesTheApplicationOffItsOldDeviceAndPlaysOnEverySinkOfIt)
{
    playApp(kPlayer, 1000);
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));

    engine->setRoute(QStringList{QStringLiteral("headphones"), QStringLiteral("hdmi")}, kPlayer);
    EXPECT_TRUE(plays("speakers", 1000, 0.0, 0.002));
    EXPECT_TRUE(plays("headphones", 1000, 0.5));
    EXPECT_TRUE(plays("hdmi", 1000, 0.5));

    engine->setRoute(QStringList{QStringLiteral("headphones")}, kPlayer);
    EXPECT_TRUE(plays("hdmi", 1000, 0.0, 0.002));
    EXPECT_TRUE(plays("headphones", 1000, 0.5));
}

TEST_F(PipeWireEngineTest, ADefaultChangeMovesTheFollowingTapsAndNotTheRoutedOnes)
{
    playApp(kPlayer, 440);
    playApp(kRadio, 1000);
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer) && tapped(kRadio); }));
    engine->setRoute(QStringList{QStringLiteral("hdmi")}, kRadio);
    ASSERT_TRUE(plays("hdmi", 1000, 0.5));

    engine->setDefaultOutput(QStringLiteral("headphones"));
    EXPECT_TRUE(plays("headphones", 440, 0.5));
    EXPECT_TRUE(plays("speakers", 440, 0.0, 0.002));
    EXPECT_TRUE(plays("hdmi", 1000, 0.5));
    EXPECT_TRUE(plays("headphones", 1000, 0.0, 0.002));
}

TEST_F(PipeWireEngineTest, ReleasedTapsGiveTheNativeAudioBackAndLeaveNothingOfOursBehind)
{
    playApp(kPlayer, 1000);
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));
    engine->setVolume(0.5f, kPlayer);
    ASSERT_TRUE(plays("speakers", 1000, 0.125));

    engine->stop();
    EXPECT_TRUE(plays("speakers", 1000, 0.5));
    EXPECT_FALSE(daemon()
                     .run(QStringLiteral("pw-cli"), {QStringLiteral("ls"), QStringLiteral("Node")})
                     .contains("quillmere."));
    EXPECT_FALSE(daemon()
                     .run(QStringLiteral("pw-metadata"), {QStringLiteral("-n"), QStringLiteral("default")})
                     .contains("quillmere."));
}

TEST_F(PipeWireEngineTest, ARoutedSinkRemovedLeavesTheApplicationPlayingOnTheRestAndKeepsItsRoute)
{
    // A fourth sink that outlives the tool that made it, so the test can take it away.
    daemon().run(QStringLiteral("pw-cli"),
                 {QStringLiteral("create-node"), QStringLiteral("adapter"),
                  QStringLiteral("{ factory.name = support.null-audio-sink node.name = usb media.class = "
                                 "Audio/Sink audio.position = [ FL FR ] priority.session = 100 "
                                 "object.linger = true }")});
    playApp(kPlayer, 1000);
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer) && device(QStringLiteral("usb")); }));
    const QStringList route{QStringLiteral("usb"), QStringLiteral("speakers")};
    engine->setRoute(route, kPlayer);
    ASSERT_TRUE(plays("speakers", 1000, 0.5));

    daemon().run(
        QStringLiteral("pw-cli"),
        {QStringLiteral("destroy"), QString::number(hardware->nodeID(device(QStringLiteral("usb"))->id))});
    EXPECT_TRUE(eventually([&] { return !device(QStringLiteral("usb")); }));
    EXPECT_EQ(engine->appStates()[kPlayer].routeDeviceUIDs, route);
    EXPECT_TRUE(plays("speakers", 1000, 0.5));
    EXPECT_TRUE(tapped(kPlayer));
}

TEST_F(PipeWireEngineTest, DeviceVolumeMuteAndDefaultSetFromTheEngineAreWhatTheDesktopToolReads)
{
    engine->start();
    ASSERT_TRUE(eventually([&] { return device(QStringLiteral("headphones")) != nullptr; }));
    const QString node = QString::number(hardware->nodeID(device(QStringLiteral("headphones"))->id));
    auto volume = [&] { return daemon().run(QStringLiteral("wpctl"), {QStringLiteral("get-volume"), node}); };

    engine->setDeviceVolume(0.5f, QStringLiteral("headphones"));
    EXPECT_TRUE(eventually([&] { return volume().contains("Volume: 0.50"); })) << volume().toStdString();
    engine->toggleDeviceMute(QStringLiteral("headphones"));
    EXPECT_TRUE(eventually([&] { return volume().contains("[MUTED]"); })) << volume().toStdString();
    engine->toggleDeviceMute(QStringLiteral("headphones"));
    EXPECT_TRUE(eventually([&] { return !volume().contains("[MUTED]"); }));
    engine->setDeviceVolume(1.0f, QStringLiteral("headphones"));

    engine->setDefaultOutput(QStringLiteral("hdmi"));
    auto defaultSink = [&] {
        return daemon().run(QStringLiteral("wpctl"),
                            {QStringLiteral("inspect"), QStringLiteral("@DEFAULT_AUDIO_SINK@")});
    };
    EXPECT_TRUE(eventually([&] { return defaultSink().contains("node.name = \"hdmi\""); }))
        << defaultSink().toStdString();
    EXPECT_TRUE(eventually([&] { return engine->defaultOutputUID() == QStringLiteral("hdmi"); }));
}

} // namespace
} // namespace pwtest
