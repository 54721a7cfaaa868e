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

} // namespace
} // namespace pwtest
