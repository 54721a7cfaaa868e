// SPDX-License-Identifier: GPL-3.0-or-later
// The engine, unchanged, on a real graph: applications are test programs playing sines, and what
// each sink plays is recorded from its monitor and measured per frequency.

#include "PipeWireEngineFixture.h"

#include <string_view>

namespace pwtest {
namespace {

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

// An application that keeps opening streams keeps its one tap: each new stream is on the tap's
// sink before it plays, so none is heard above the level set, and the tap is never rebuilt.
TEST_F(PipeWireEngineTest, ATappedApplicationsNewStreamsPlayAtItsLevelWithoutARebuild)
{
    constexpr int kEveryMs = 700;
    playAppOpeningStreams(kPlayer, 450, kEveryMs, 1000, 400);
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));
    engine->setVolume(kMinus12dB, kPlayer);
    ASSERT_TRUE(plays("speakers", 450, kSetLevel, 0.01));
    const std::string before = ourNodes();

    keepAll();
    keepFor(std::chrono::milliseconds(6 * kEveryMs)); // six new streams
    EXPECT_EQ(ourNodes(), before) << "the tap was rebuilt";
    EXPECT_TRUE(tapped(kPlayer));

    expectNoWindowAbove({450, 1000}, 1.1 * kSetLevel, "new streams");
    const MonitorRecorder::Recording speakers = recorder->kept("speakers");
    // The new streams were heard, at the level set.
    EXPECT_GE(loudest(toneLevels(speakers.left, 1000)), 0.9 * kSetLevel);
    // No dropout longer than one quantum: no silence longer than 1024 samples (and the sample or
    // two a tone's zero crossing adds), and the long stream's tone never missing from more than
    // the two windows a quantum can touch.
    const std::size_t silence = longestSilence(speakers.left);
    const std::size_t missing = longestRunBelow(toneLevels(speakers.left, 450), 0.5 * kSetLevel);
    std::printf("new streams: longest silence %zu samples, tone missing from %zu windows\n", silence,
                missing);
    EXPECT_LE(silence, 1024u + 2);
    EXPECT_LE(missing, 2u);
}

// A muted application whose tap is rebuilt (its route widened and narrowed) leaks nothing: its
// stream stays on the tap's sink throughout instead of passing through its own device.
TEST_F(PipeWireEngineTest, AMutedApplicationStaysSilentWhileItsRouteChanges)
{
    playApp(kPlayer, 450);
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));
    engine->setMuted(true, kPlayer);
    ASSERT_TRUE(plays("speakers", 450, 0.0, 0.002));

    keepAll();
    for (const QStringList& route : {QStringList{QStringLiteral("speakers"), QStringLiteral("headphones")},
                                     QStringList{QStringLiteral("speakers")}}) {
        engine->setRoute(route, kPlayer); // rebuilds the tap before it returns
        keepFor(std::chrono::milliseconds(300));
    }
    EXPECT_TRUE(tapped(kPlayer));
    expectNoWindowAbove({450}, kNativeLevel * std::pow(10.0, -40.0 / 20.0), "muted route change");
}

TEST_F(PipeWireEngineTest, DigitalSilenceIsNotTakenForDeniedCaptureButATapThatReceivesNothingIs)
{
    const auto blocked = [&] { return engine->audioCaptureBlocked(); };
    play(1000, 0.0, {QStringLiteral("application.id=") + kPlayer}); // a stream of zeros
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));
    EXPECT_EQ(tickInStepWithTheAudio(300, blocked), 300);
    EXPECT_TRUE(tapped(kPlayer));

    // The tap's sink monitor stops reaching us for good, as when the server refuses us the link:
    // cut as often as it is linked again, the tap is given up.
    const QString sink = hardware->privateSinkName(engine->controllers().at(kPlayer)->tapID());
    ASSERT_GE(cutTapInputForGood(sink), 2);

    EXPECT_GT(tickInStepWithTheAudio(600, blocked), 0);
    EXPECT_TRUE(blocked());
    EXPECT_FALSE(tapped(kPlayer));
}

TEST_F(PipeWireEngineTest, ShortSilentStreamsComingAndGoingAreNotTakenForDeniedCapture)
{
    // An application whose streams come and go (sounds of a page, a chat's notifications), each
    // outliving the next one's start by a little, all of them zeros; another plays zeros for good.
    const auto blocked = [&] { return engine->audioCaptureBlocked(); };
    play(440, 0.0, {QStringLiteral("application.id=") + kRadio});
    auto stream = play(1000, 0.0, {QStringLiteral("application.id=") + kPlayer});
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer) && tapped(kRadio); }));
    // 15 × 20 ticks: well past the 201 silent ticks the check waits for.
    for (int round = 0; round < 15 && !blocked(); ++round) {
        auto next = play(1000, 0.0, {QStringLiteral("application.id=") + kPlayer});
        ASSERT_GT(tickInStepWithTheAudio(20, blocked), 0);
        stream->terminate();
        stream->waitForFinished(3000);
        stream = next;
    }
    EXPECT_FALSE(blocked());
    EXPECT_TRUE(tapped(kRadio));
}

// Streams the program leaves alone never drop out while ours come and go: an ignored application
// plays on the speakers while a tapped one opens a short stream every 200 ms and short-lived
// processes, each an application of its own, start one after another and get taps of their own
// that go again with them: 50 short streams in all. Meanwhile the capture-blocked check, ticked in
// step with the audio well past the silence it waits for, never fires.
TEST_F(PipeWireEngineTest, AnUntouchedStreamNeverDropsOutWhileShortStreamsComeAndGo)
{
    constexpr double kUntouched = 450;
    constexpr int kShortProcesses = 25;
    const auto blocked = [&] { return engine->audioCaptureBlocked(); };
    playAppOpeningStreams(kPlayer, 1000, 200, 1500, 150);
    engine->start();
    engine->setIgnored(true, kRadio);
    playApp(kRadio, kUntouched);
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));
    ASSERT_TRUE(plays("speakers", kUntouched, kNativeLevel, 0.01));

    keepAll();
    // 25 processes, one every ten ticks (ten quanta, about 210 ms), each playing for a second, while
    // the tapped application opens about as many short streams of its own.
    for (int process = 1; process <= kShortProcesses && !blocked(); ++process) {
        clients.push_back(daemon().startClient(QStringLiteral("timeout"),
                                               {QStringLiteral("1"), QStringLiteral(QUILLMERE_TEST_SINE),
                                                QStringLiteral("800"), QStringLiteral("0.1"),
                                                QStringLiteral("application.name=Blip %1").arg(process)}));
        ASSERT_GT(tickInStepWithTheAudio(10, blocked), 0);
    }
    keepFor(std::chrono::milliseconds(200));

    EXPECT_FALSE(blocked());
    EXPECT_TRUE(tapped(kPlayer));
    EXPECT_FALSE(tapped(kRadio));
    const std::vector<double> levels = toneLevels(recorder->kept("speakers").left, kUntouched);
    const double quietest = levels.empty() ? 0 : *std::min_element(levels.begin(), levels.end());
    const std::size_t dropped = std::size_t(
        std::count_if(levels.begin(), levels.end(), [](double level) { return level < 0.9 * kNativeLevel; }));
    std::printf("untouched stream: quietest of %zu windows %.4f (native %.2f), %zu below 90 %%\n",
                levels.size(), quietest, kNativeLevel, dropped);
    // The 0.3 daemons lose a cycle or more of every stream of a device when a stream that feeds
    // a sink following that device ends mid-cycle ("graph not finished" in their log). The same
    // churn through a null sink whose monitor is linked to the speakers, or through the daemon's
    // own loopback, drops the untouched stream as often with no program of ours running, so
    // there a dropout says nothing about us.
    if (std::string_view(pw_get_library_version()).substr(0, 2) == "0.")
        GTEST_SKIP() << "dropouts are the daemon's own on PipeWire " << pw_get_library_version();
    EXPECT_GE(quietest, 0.9 * kNativeLevel);
}

TEST_F(PipeWireEngineTest, AStereoApplicationOnASixChannelDefaultPlaysOnTheFrontPairOnly)
{
    engine->start();
    // Created by a tool that leaves it behind, as a device is; its channels recorded one by one.
    // A sink made and removed first leaves free ids the new one's ports take in another order
    // than their channels', as the ids a busy graph hands out are.
    daemon().run(
        QStringLiteral("pw-cli"),
        {QStringLiteral("create-node"), QStringLiteral("adapter"),
         QStringLiteral("{ factory.name = support.null-audio-sink node.name = scratch media.class = "
                        "Audio/Sink audio.position = [ FL FR FC LFE RL RR ] object.linger = true }")});
    ASSERT_TRUE(eventually([&] { return device(QStringLiteral("scratch")) != nullptr; }));
    daemon().run(QStringLiteral("pw-cli"),
                 {QStringLiteral("destroy"),
                  QString::number(hardware->nodeID(device(QStringLiteral("scratch"))->id))});
    ASSERT_TRUE(eventually([&] { return device(QStringLiteral("scratch")) == nullptr; }));
    daemon().run(
        QStringLiteral("pw-cli"),
        {QStringLiteral("create-node"), QStringLiteral("adapter"),
         QStringLiteral("{ factory.name = support.null-audio-sink node.name = surround media.class = "
                        "Audio/Sink audio.position = [ FL FR FC LFE RL RR ] object.linger = true }")});
    const std::vector<spa_audio_channel> layout = {SPA_AUDIO_CHANNEL_FL, SPA_AUDIO_CHANNEL_FR,
                                                   SPA_AUDIO_CHANNEL_FC, SPA_AUDIO_CHANNEL_LFE,
                                                   SPA_AUDIO_CHANNEL_RL, SPA_AUDIO_CHANNEL_RR};
    for (std::uint32_t channel = 0; channel < layout.size(); ++channel)
        recorder->recordChannel("surround", layout, channel);
    ASSERT_TRUE(eventually([&] { return device(QStringLiteral("surround")) != nullptr; }));
    engine->setDefaultOutput(QStringLiteral("surround"));
    playApp(kPlayer, 1000);
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));

    const double expected[] = {0.5, 0.5, 0, 0, 0, 0}; // FL FR FC LFE RL RR
    for (std::uint32_t channel = 0; channel < layout.size(); ++channel) {
        const std::string name = "surround@" + std::to_string(channel);
        EXPECT_TRUE(plays(name.c_str(), 1000, expected[channel], expected[channel] > 0 ? 0.03 : 0.002))
            << "channel " << channel;
    }
    daemon().run(QStringLiteral("pw-cli"),
                 {QStringLiteral("destroy"),
                  QString::number(hardware->nodeID(device(QStringLiteral("surround"))->id))});
}

TEST_F(PipeWireRestartTest, ARestartedSessionManagerFindsEveryTappedStreamSentToItsTapAgain)
{
    startTapped();

    daemon().stopSessionManager();
    EXPECT_TRUE(eventually([&] { return stoppedShown(); }));

    QString error;
    ASSERT_TRUE(daemon().startSessionManager(&error)) << error.toStdString();
    // The new session manager's metadata names each tap's sink for its stream again.
    // (How it then links them is its own business: this version links no stream that was
    // already there when it started, ours or not.)
    auto targetEntries = [&] {
        const QByteArray entries =
            daemon().run(QStringLiteral("pw-metadata"), {QStringLiteral("-n"), QStringLiteral("default")});
        QStringList missing;
        for (const StoredApp& app : kStoredApps) {
            const auto controller = engine->controllers().find(app.id);
            if (controller == engine->controllers().end())
                return QStringList{app.id + QStringLiteral(" untapped")};
            const QString entry = QStringLiteral("key:'target.object' value:'%1'")
                                      .arg(hardware->privateSinkName(controller->second->tapID()));
            if (!entries.contains(entry.toUtf8()))
                missing.append(entry);
        }
        return missing;
    };
    QStringList missing;
    EXPECT_TRUE(eventually(
        [&] {
            missing = targetEntries();
            return missing.isEmpty();
        },
        3))
        << missing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(allTapped());
    EXPECT_TRUE(eventually([&] { return !engine->lastErrorMessage(); }))
        << "the footer still says it stopped";
}

} // namespace
} // namespace pwtest
