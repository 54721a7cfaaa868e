// SPDX-License-Identifier: GPL-3.0-or-later
// Taps built, taken down and rebuilt on a real graph: whatever goes, no other stream is heard to
// stop, a rebuilt path takes over within a quantum or two, a quit hands every application back at
// once, and an application that ends while its tap is being built is no failure.

#include "PipeWireEngineFixture.h"

#include <cstdio>
#include <numeric>

namespace pwtest {
namespace {

// Ten applications, each at a tone of its own (whole cycles in a 20 ms window, so each is measured
// apart from the others), and an untouched one beside them.
constexpr int kTapCount = 10;
constexpr double kUntouchedTone = 450;
constexpr double kQuietLevel = 0.1;

double toneOf(int app)
{
    return 600 + 100 * app;
}

QString idOf(int app)
{
    return QStringLiteral("org.example.App%1").arg(app);
}

class PipeWireTapLifecycleTest : public PipeWireEngineTest {
protected:
    std::shared_ptr<QProcess> playQuietApp(int app)
    {
        return play(toneOf(app), kQuietLevel,
                    {QStringLiteral("application.id=") + idOf(app),
                     QStringLiteral("application.name=App %1").arg(app)});
    }

    // An application the engine leaves alone, playing on `sink` for good.
    void playUntouched(const char* sink)
    {
        engine->setIgnored(true, kRadio);
        play(kUntouchedTone, kNativeLevel,
             {QStringLiteral("application.id=") + kRadio, QStringLiteral("target.object=") + sink});
    }

    // How many 20 ms windows of the untouched tone fell below 90 % of its level, and the quietest.
    std::size_t untouchedDropouts(const char* sink, double* quietest)
    {
        const std::vector<double> levels = toneLevels(recorder->kept(sink).left, kUntouchedTone);
        *quietest = levels.empty() ? 0 : *std::min_element(levels.begin(), levels.end());
        return std::size_t(std::count_if(levels.begin(), levels.end(),
                                         [](double level) { return level < 0.9 * kNativeLevel; }));
    }

    bool allTapped() const
    {
        for (int app = 0; app < kTapCount; ++app) {
            if (!tapped(idOf(app)))
                return false;
        }
        return true;
    }
};

// Ten tapped applications end one after another while an untouched one plays: each tap goes
// with its application, and the untouched stream does not miss a single window. (A tap whose
// filter went before its sink dropped every stream of the device for two or three windows at
// nearly every release. A machine loaded far beyond its cores can drop a window of any stream
// with ten taps playing, released or not; CI runs these tests alone.)
TEST_F(PipeWireTapLifecycleTest, TenTapsReleasedOneAfterAnotherNeverStopAnUntouchedStream)
{
    std::vector<std::shared_ptr<QProcess>> apps;
    for (int app = 0; app < kTapCount; ++app)
        apps.push_back(playQuietApp(app));
    engine->start();
    playUntouched("speakers");
    ASSERT_TRUE(eventually([&] { return allTapped(); }));
    ASSERT_TRUE(plays("speakers", kUntouchedTone, kNativeLevel, 0.01));

    keepAll();
    for (int app = 0; app < kTapCount; ++app) {
        apps[std::size_t(app)]->terminate();
        apps[std::size_t(app)]->waitForFinished(3000);
        EXPECT_TRUE(eventually([&] {
            engine->refreshApps();
            return !tapped(idOf(app));
        }));
        keepFor(std::chrono::milliseconds(150));
    }
    double quietest = 0;
    const std::size_t dropped = untouchedDropouts("speakers", &quietest);
    std::printf("ten releases: untouched tone below 90 %% in %zu windows, quietest %.4f\n", dropped,
                quietest);
    EXPECT_EQ(dropped, 0u);
    EXPECT_FALSE(engine->audioCaptureBlocked());
}

// The default output switches ten times while a tapped application follows it at -12 dB and an
// untouched one plays on a device of its own: each switch is at most a short gap for the one, and
// next to nothing for the other (a drop of a cycle or so in ten switches is seen as often with the
// tap rebuilt the old way, filter first).
TEST_F(PipeWireTapLifecycleTest, TenDefaultSwitchesKeepEveryGapShortAndAnUntouchedStreamWhole)
{
    playApp(kPlayer, 1000);
    engine->start();
    playUntouched("hdmi");
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));
    engine->setVolume(kMinus12dB, kPlayer);
    ASSERT_TRUE(plays("speakers", 1000, kSetLevel, 0.01));
    ASSERT_TRUE(plays("hdmi", kUntouchedTone, kNativeLevel, 0.01));

    std::vector<std::uint64_t> untouched;
    std::vector<double> gaps;
    const char* const sinks[] = {"speakers", "headphones"};
    for (int change = 0; change < 10; ++change) {
        const char* from = sinks[change % 2];
        const char* to = sinks[(change + 1) % 2];
        keepAll();
        keepFor(std::chrono::milliseconds(100));
        engine->setDefaultOutput(QString::fromLatin1(to));
        EXPECT_TRUE(plays(to, 1000, kSetLevel, 0.01));
        keepFor(std::chrono::milliseconds(100));
        gaps.push_back(moveGapMs(*recorder, {"following", 1000, from, to}));
        double quietest = 0;
        untouched.push_back(untouchedDropouts("hdmi", &quietest));
    }
    std::printf("ten default switches: gaps");
    for (double gap : gaps)
        std::printf(" %.0f", gap);
    std::printf(" ms; untouched tone below 90 %% in");
    for (std::uint64_t dropped : untouched)
        std::printf(" %llu", static_cast<unsigned long long>(dropped));
    std::printf(" windows\n");
    // The tap keeps its filter, which goes on at its gain and is linked to the new device before
    // it leaves the old one: a switch to the device that drives the graph is heard whole, a switch
    // away from it costs the new device a cycle or so while it starts driving the tap itself
    // (every gap 36 to 50 ms, and up to 62, while the filter faded in again and left the old
    // device before it reached the new one).
    std::vector<double> sorted = gaps;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LT(sorted[sorted.size() / 2], 35.0) << "median gap";
    for (std::size_t change = 0; change < gaps.size(); ++change)
        EXPECT_LT(gaps[change], 60.0) << "switch " << change;
    EXPECT_LE(std::accumulate(untouched.begin(), untouched.end(), std::uint64_t(0)), 4u);
}

// A quit with ten taps hands the applications back to their device one after another, and each is
// heard through its tap until the session manager takes it off the tap's sink: what is left is
// the session manager's own move, which unlinks a stream before its new link carries audio (a
// window or none for most, up to four for one or two on a loaded machine; given back all at once,
// most applications missed two to five windows and some up to seven, and five to eight while the
// filters went before the streams).
TEST_F(PipeWireTapLifecycleTest, AQuitWithTenTapsHandsTheApplicationsBackOneAfterAnother)
{
    for (int app = 0; app < kTapCount; ++app)
        playQuietApp(app);
    engine->start();
    ASSERT_TRUE(eventually([&] { return allTapped(); }));
    for (int app = 0; app < kTapCount; ++app)
        ASSERT_TRUE(plays("speakers", toneOf(app), kQuietLevel, 0.01)) << app;

    keepAll();
    keepFor(std::chrono::milliseconds(100));
    // As the program quits: the engine lets go of every tap, then the backend goes.
    engine->stop();
    hardware->shutdown();
    keepFor(std::chrono::milliseconds(400));

    const std::vector<float> speakers = recorder->kept("speakers").left;
    std::vector<std::size_t> missing;
    for (int app = 0; app < kTapCount; ++app)
        missing.push_back(longestRunBelow(toneLevels(speakers, toneOf(app)), 0.5 * kQuietLevel));
    std::printf("quit with ten taps: windows missing per application:");
    for (std::size_t windows : missing)
        std::printf(" %zu", windows);
    std::printf("\n");
    std::vector<std::size_t> sorted = missing;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_LE(sorted[sorted.size() / 2], 2u) << "median";
    for (std::size_t app = 0; app < missing.size(); ++app)
        EXPECT_LE(missing[app], 4u) << "application " << app;
}

// An application that ends between being listed and being tapped has nothing left to tap: that is
// no failure to show the user.
TEST_F(PipeWireTapLifecycleTest, AnApplicationThatEndsWhileItsTapIsBuiltIsNoFailure)
{
    engine->setTapsEnabled(false);
    auto player = playApp(kPlayer, 1000);
    engine->start();
    std::shared_ptr<AudioApp> app;
    ASSERT_TRUE(eventually([&] {
        for (const auto& listed : engine->apps()) {
            if (listed->id() == kPlayer)
                app = listed;
        }
        return app != nullptr;
    }));
    const AudioObjectID process = app->processObjectIDs().front();

    // Gone from the graph, while the engine's list, not refreshed meanwhile, still holds it.
    player->terminate();
    player->waitForFinished(3000);
    ASSERT_TRUE(PipeWireTestDaemon::waitUntil([&] {
        AudioObjectPropertyAddress address{kAudioProcessPropertyPID};
        SInt32 pid = 0;
        UInt32 size = sizeof(pid);
        return AudioObjectGetPropertyData(process, &address, 0, nullptr, &size, &pid) != noErr;
    }));
    engine->setTapsEnabled(true);
    engine->setVolume(kMinus12dB, kPlayer); // builds the tap of a listed application at once

    EXPECT_FALSE(tapped(kPlayer));
    EXPECT_FALSE(engine->lastErrorMessage()) << engine->lastErrorMessage()->toStdString();
}

// Someone removes the links from a tap's sink monitor to the tap: they are made again at once, and
// the application goes on at its level, never at its native one.
TEST_F(PipeWireTapLifecycleTest, ATapWhoseInputIsCutIsLinkedAgainWithinASecond)
{
    playApp(kPlayer, 1000);
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));
    engine->setVolume(kMinus12dB, kPlayer);
    ASSERT_TRUE(plays("speakers", 1000, kSetLevel, 0.01));

    const QString sink = hardware->privateSinkName(engine->controllers().at(kPlayer)->tapID());
    keepAll();
    keepFor(std::chrono::milliseconds(100));
    ASSERT_EQ(cutTapInput(sink), 2);
    keepFor(std::chrono::milliseconds(1200));

    const std::vector<double> levels = toneLevels(recorder->kept("speakers").left, 1000);
    const std::size_t missing = longestRunBelow(levels, 0.5 * kSetLevel);
    std::printf("input cut: tone missing from %zu windows\n", missing);
    EXPECT_LE(missing, 50u) << "not linked again within a second";
    EXPECT_GE(levels.empty() ? 0 : levels.back(), 0.9 * kSetLevel) << "silent at the end";
    expectNoWindowAbove({1000}, 1.1 * kSetLevel, "input cut");
    EXPECT_TRUE(tapped(kPlayer));
}

} // namespace
} // namespace pwtest
