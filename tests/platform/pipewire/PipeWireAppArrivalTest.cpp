// SPDX-License-Identifier: GPL-3.0-or-later
// An application's sound is its own from its first buffer: a new process of a tapped application,
// and every application coming back after the sound server restarted, is never heard above the
// level set for it, not even until the engine's next pass.

#include "PipeWireEngineFixture.h"

#include <algorithm>

namespace pwtest {
namespace {

class PipeWireAppArrivalTest : public PipeWireRestartTest {
protected:
    // Starts a new process of the application playing `frequency`, lets it play for `length`
    // and ends it, as a player spawned for one sound does.
    void playOneSound(const QString& id, double frequency, std::chrono::milliseconds length)
    {
        const std::shared_ptr<QProcess> process = playApp(id, frequency);
        const auto end = std::chrono::steady_clock::now() + length;
        eventually([&] { return std::chrono::steady_clock::now() >= end; });
        clients.erase(std::find(clients.begin(), clients.end(), process));
    }
};

// The application keeps one process playing 450 Hz while sounds of 1 kHz come, one after
// another, from new processes with its id: whether the engine's pass has seen a new process yet
// or not, each is heard only as the tap renders it.
TEST_F(PipeWireAppArrivalTest, ANewProcessOfATappedApplicationPlaysAtItsLevelFromItsFirstBuffer)
{
    playApp(kPlayer, 450);
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(kPlayer); }));

    struct Case {
        const char* what;
        bool muted;
        double level;   // of the long tone, once set
        double ceiling; // no window of any tone above it
    };
    const Case cases[] = {
        {"muted", true, 0.0, kNativeLevel * std::pow(10.0, -40.0 / 20.0)},
        {"-12 dB", false, kSetLevel, 1.1 * kSetLevel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->setMuted(c.muted, kPlayer);
        if (!c.muted)
            engine->setVolume(kMinus12dB, kPlayer);
        ASSERT_TRUE(plays("speakers", 450, c.level, c.muted ? 0.002 : 0.01));

        keepAll();
        for (int sound = 0; sound < 4; ++sound)
            playOneSound(kPlayer, 1000, std::chrono::milliseconds(450));
        keepFor(std::chrono::milliseconds(100));
        expectNoWindowAbove({450, 1000}, c.ceiling, c.what);
        if (!c.muted) { // the new processes were heard, at the level set
            EXPECT_GE(loudest(toneLevels(recorder->kept("speakers").left, 1000)), 0.9 * kSetLevel);
        }
        EXPECT_TRUE(tapped(kPlayer));
    }
}

// An application known by its program alone (an installed application starts it): a new process
// running that program is the application's from its first buffer too, though the backend knows
// nothing of installed applications.
TEST_F(PipeWireAppArrivalTest, ANewProcessOfAnApplicationKnownByItsProgramIsMutedWithItFromItsFirstBuffer)
{
    const QString chime = QStringLiteral("org.example.Chime");
    workspace->addProgram(QStringLiteral("chime-player"), chime);
    const QStringList program{QStringLiteral("application.process.binary=chime-player"),
                              QStringLiteral("application.name=Chime")};
    play(450, 0.5, program);
    engine->start();
    ASSERT_TRUE(eventually([&] { return tapped(chime); }));
    engine->setMuted(true, chime);
    ASSERT_TRUE(plays("speakers", 450, 0.0, 0.002));

    keepAll();
    const std::shared_ptr<QProcess> sound = play(1000, 0.5, program);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(450);
    eventually([&] { return std::chrono::steady_clock::now() >= end; });
    clients.erase(std::find(clients.begin(), clients.end(), sound));
    keepFor(std::chrono::milliseconds(100));
    expectNoWindowAbove({450, 1000}, kNativeLevel * std::pow(10.0, -40.0 / 20.0), "muted");
    EXPECT_TRUE(tapped(chime));
}

// The daemon dies while three tapped applications play and comes back; the applications connect
// again once it is back: none is heard above its stored level at any moment after our
// reconnection, and each is then heard at that level.
TEST_F(PipeWireAppArrivalTest, ApplicationsBackAfterADaemonRestartAreNeverHeardAboveTheirStoredLevel)
{
    startTapped();

    daemon().killDaemon();
    EXPECT_TRUE(eventually([&] { return stoppedShown(); }));
    clients.clear(); // the applications went with their daemon, as the recorder did
    recorder.reset();

    QString error;
    ASSERT_TRUE(daemon().startDaemon(&error) && daemon().startSessionManager(&error)) << error.toStdString();
    ASSERT_TRUE(eventually([&] { return !engine->lastErrorMessage(); })) << "never connected again";
    startRecorder();
    keepAll();
    keepFor(std::chrono::milliseconds(100));

    const std::size_t started = recorder->kept("speakers").left.size() / kLevelWindow;
    playStoredApps();
    keepFor(std::chrono::milliseconds(2500));
    std::vector<double> frequencies;
    for (const StoredApp& app : kStoredApps) {
        frequencies.push_back(app.frequency);
        const std::vector<double> levels = toneLevels(recorder->kept("speakers").left, app.frequency);
        const auto heard = std::find_if(levels.begin() + std::ptrdiff_t(started), levels.end(),
                                        [](double level) { return level >= 0.9 * kStoredLevel; });
        std::printf("%s: heard at its level %td ms after the applications started\n", qPrintable(app.id),
                    (heard - levels.begin() - std::ptrdiff_t(started)) * 20);
    }
    expectNoWindowAbove(frequencies, 1.1 * kStoredLevel, "after the restart");
    EXPECT_TRUE(eventually([&] { return allTapped(); }, 3));
    expectStoredLevels(20);
}

// Three applications, each stored otherwise: one muted, one at -12 dB, one routed to the
// headphones at half volume.
struct MixedApp {
    const QString& id;
    double frequency;
    const char* sink;
    double level; // what its sink plays of it, as stored
};
const MixedApp kMixedApps[] = {{kPlayer, 450, "speakers", 0.0},
                               {kRadio, 1000, "speakers", kSetLevel},
                               {kPodcast, 2000, "headphones", kStoredLevel}};

class PipeWireServerReturnTest : public PipeWireAppArrivalTest {
protected:
    void startMixedApps()
    {
        for (const MixedApp& app : kMixedApps)
            playApp(app.id, app.frequency);
        engine->start();
        engine->setMuted(true, kPlayer);
        engine->setVolume(kMinus12dB, kRadio);
        engine->setRoute(QStringList{QStringLiteral("headphones")}, kPodcast);
        engine->setVolume(0.5f, kPodcast);
        for (const MixedApp& app : kMixedApps)
            ASSERT_TRUE(plays(app.sink, app.frequency, app.level, app.level > 0 ? 0.01 : 0.002))
                << qPrintable(app.id);
    }

    // No 20 ms window of an application above 1.1 times its stored level on its sink, or above
    // -30 dB of its native level anywhere else (or anywhere, when it is muted), from the window
    // `from` on. (A tone that starts within a window leaks up to about -42 dB into the others'
    // measures there.)
    void expectNoWindowAboveStored(std::size_t from, const char* what)
    {
        for (const char* sink : kSinks) {
            const MonitorRecorder::Recording recording = recorder->kept(sink);
            for (const MixedApp& app : kMixedApps) {
                const bool its = app.level > 0 && std::string_view(sink) == app.sink;
                const double ceiling = its ? 1.1 * app.level : kNativeLevel * std::pow(10.0, -30.0 / 20.0);
                std::vector<double> levels = toneLevels(recording.left, app.frequency);
                levels.erase(levels.begin(), levels.begin() + std::ptrdiff_t(std::min(from, levels.size())));
                const double peak = loudest(levels);
                std::printf("%s: loudest %g Hz window on %s: %.4f (ceiling %.4f)\n", what, app.frequency,
                            sink, peak, ceiling);
                EXPECT_LE(peak, ceiling) << what << ": " << app.frequency << " Hz on " << sink;
            }
        }
    }

    // How long each audible application went unheard at its stored level on its sink from the
    // window `from` on; the longest.
    std::chrono::milliseconds longestSilence(std::size_t from, const char* what)
    {
        std::chrono::milliseconds longest{0};
        for (const MixedApp& app : kMixedApps) {
            if (app.level == 0)
                continue;
            const std::vector<double> levels = toneLevels(recorder->kept(app.sink).left, app.frequency);
            const auto start = levels.begin() + std::ptrdiff_t(std::min(from, levels.size()));
            const auto heard =
                std::find_if(start, levels.end(), [&](double level) { return level >= 0.9 * app.level; });
            const std::chrono::milliseconds silence((heard - start) *
                                                    std::ptrdiff_t(kLevelWindow * 1000 / kToneRate));
            std::printf("%s: %s heard at its stored level after %lld ms\n", what, qPrintable(app.id),
                        static_cast<long long>(silence.count()));
            longest = std::max(longest, silence);
        }
        return longest;
    }
};

// The daemon dies while the three play and comes back; the applications connect again once we
// have. Our filters are back before any of them, so each is heard at its stored level, on its
// device, from its first buffers, well before the engine's next pass; the pass that then rebuilds
// each tap on its new process changes nothing that is heard.
TEST_F(PipeWireServerReturnTest,
       ApplicationsBackAfterADaemonRestartPlayAtTheirStoredStatesFromTheirFirstBuffers)
{
    startMixedApps();

    daemon().killDaemon();
    EXPECT_TRUE(eventually([&] { return stoppedShown(); }));
    clients.clear();
    recorder.reset();
    QString error;
    ASSERT_TRUE(daemon().startDaemon(&error) && daemon().startSessionManager(&error)) << error.toStdString();
    ASSERT_TRUE(eventually([&] { return !engine->lastErrorMessage(); })) << "never connected again";
    // Every tap's filter is there again before its application.
    EXPECT_TRUE(eventually([&] {
        return QString::fromStdString(ourNodes()).count(QLatin1String("quillmere.mix.")) == 3;
    })) << ourNodes();
    startRecorder();
    keepAll();
    keepFor(std::chrono::milliseconds(100));

    const std::size_t started = recorder->kept("speakers").left.size() / kLevelWindow;
    for (const MixedApp& app : kMixedApps)
        playApp(app.id, app.frequency);
    // Past the engine's next pass, which rebuilds each tap on its application's new process.
    keepFor(AudioEngine::pollInterval + std::chrono::milliseconds(500));
    expectNoWindowAboveStored(started, "after the daemon's restart");
    // Their own start and the session manager's linking, well within the pass they no longer wait for.
    EXPECT_LE(longestSilence(started, "after the daemon's restart"), AudioEngine::pollInterval / 2);
    for (const MixedApp& app : kMixedApps)
        EXPECT_TRUE(tapped(app.id)) << qPrintable(app.id);
}

} // namespace
} // namespace pwtest
