// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The engine, unchanged, on a real graph: applications are test programs playing sines, and what
// each sink plays is recorded from its monitor and measured per frequency.

#include "PipeWireFixture.h"

#include "audio/engine/AudioEngine.h"
#include "audio/tap/AppTapController.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/Clock.h"
#include "platform/system/UserDefaults.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

namespace pwtest {

const QString kPlayer = QStringLiteral("org.example.Player");
const QString kRadio = QStringLiteral("org.example.Radio");
const QString kPodcast = QStringLiteral("org.example.Podcast");

// Three applications for the restarts, each stored at half volume: tapped, each is heard at a
// quarter of its native level, which tells a tap built from the stored state from native play.
struct StoredApp {
    const QString& id;
    double frequency;
};
const StoredApp kStoredApps[] = {{kPlayer, 450}, {kRadio, 1000}, {kPodcast, 2000}};
constexpr double kStoredLevel = 0.5 * 0.25;

// -12 dB on the engine's slider (volume squared is the gain) and what a 0.5 sine plays at then.
const float kMinus12dB = float(std::pow(10.0, -12.0 / 40.0));
constexpr double kNativeLevel = 0.5;
const double kSetLevel = kNativeLevel * std::pow(10.0, -12.0 / 20.0);

class PipeWireEngineTest : public PipeWireFixture {
protected:
    void SetUp() override
    {
        // Wired as the program wires it.
        options.serverLost = [this] {
            if (engine)
                engine->reportAudioSystemStopped();
        };
        options.serverBack = [this] {
            if (engine)
                engine->reportAudioSystemRunning();
        };
        PipeWireFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        startRecorder();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("defaults.json")));
        engine = std::make_unique<AudioEngine>(*defaults, Clock::system(), workspace);
    }

    void TearDown() override
    {
        if (engine)
            engine->stop();
        engine.reset();
        recorder.reset();
        PipeWireFixture::TearDown();
    }

    // Records every sink anew: a recorder does not outlive the daemon or session manager it
    // started with.
    void startRecorder()
    {
        recorder.reset();
        recorder = std::make_unique<MonitorRecorder>();
        ASSERT_TRUE(recorder->connected());
        for (const char* sink : kSinks)
            recorder->record(sink);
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
    bool plays(const char* sink, double frequency, double amplitude, double tolerance = 0.03,
               int seconds = 20)
    {
        double last = -1;
        const bool reached = recorder->reaches(
            sink, frequency, amplitude, tolerance,
            [seconds](auto condition) { return eventually(condition, seconds); }, &last);
        if (!reached)
            ADD_FAILURE() << sink << " at " << frequency << " Hz: " << last << ", expected " << amplitude;
        return reached;
    }

    // An application that also opens a new stream of `extraFrequency` every `everyMs`, each
    // playing for `lengthMs`, as a browser tab or a notification sound does.
    std::shared_ptr<QProcess> playAppOpeningStreams(const QString& id, double frequency, int everyMs,
                                                    double extraFrequency, int lengthMs)
    {
        return play(frequency, 0.5,
                    {QStringLiteral("--every"), QString::number(everyMs), QString::number(extraFrequency),
                     QString::number(lengthMs), QStringLiteral("application.id=") + id,
                     QStringLiteral("application.name=") + id.section(QLatin1Char('.'), -1)});
    }

    // The names of our sinks and filters in the graph: a rebuilt tap shows as new names.
    std::string ourNodes() const
    {
        static const QRegularExpression name(QStringLiteral("node\\.name = \"(quillmere\\.[^\"]*)\""));
        QStringList names;
        auto it = name.globalMatch(QString::fromUtf8(
            daemon().run(QStringLiteral("pw-cli"), {QStringLiteral("ls"), QStringLiteral("Node")})));
        while (it.hasNext())
            names.append(it.next().captured(1));
        names.sort();
        return names.join(QStringLiteral(", ")).toStdString();
    }

    // Keeps what every sink plays from now on.
    void keepAll()
    {
        for (const char* sink : kSinks)
            recorder->keep(sink);
    }

    // Waits until every sink has kept at least this much more audio than now.
    void keepFor(std::chrono::milliseconds span)
    {
        std::map<std::string, std::size_t> start;
        for (const char* sink : kSinks)
            start[sink] = recorder->kept(sink).left.size();
        const std::size_t more = std::size_t(span.count()) * MonitorRecorder::kRate / 1000;
        EXPECT_TRUE(eventually([&] {
            for (const char* sink : kSinks) {
                if (recorder->kept(sink).left.size() < start[sink] + more)
                    return false;
            }
            return true;
        }));
    }

    // No 20 ms window of any sink carries one of the tones above `ceiling`; the loudest is recorded.
    void expectNoWindowAbove(const std::vector<double>& frequencies, double ceiling, const char* what)
    {
        for (const char* sink : kSinks) {
            const MonitorRecorder::Recording recording = recorder->kept(sink);
            for (double frequency : frequencies) {
                const std::vector<double> levels = toneLevels(recording.left, frequency);
                const double peak = loudest(levels);
                const auto above = std::count_if(levels.begin(), levels.end(),
                                                 [&](double level) { return level > ceiling; });
                std::printf("%s: loudest %g Hz window on %s: %.4f (ceiling %.4f), %td ms above it\n", what,
                            frequency, sink, peak, ceiling,
                            above * std::ptrdiff_t(kLevelWindow * 1000 / kToneRate));
                EXPECT_LE(peak, ceiling) << what << ": " << frequency << " Hz on " << sink;
            }
        }
    }

    // Removes the links from a tap's sink monitor to us, as a patchbay would; how many it removed.
    int cutTapInput(const QString& sink)
    {
        const QByteArray links = daemon().run(QStringLiteral("pw-link"), {QStringLiteral("-lI"), sink});
        int cut = 0;
        for (const QByteArray& line : links.split('\n')) {
            if (line.contains("|->")) {
                daemon().run(
                    QStringLiteral("pw-link"),
                    {QStringLiteral("-d"), QString::fromLatin1(line.simplified().split(' ').first())});
                ++cut;
            }
        }
        return cut;
    }

    // Cuts a tap's sink monitor off from us, again whenever it is linked again, until it stays cut
    // for half a second (or ten seconds have passed); how many links it removed.
    int cutTapInputForGood(const QString& sink)
    {
        int cut = 0;
        auto quietSince = std::chrono::steady_clock::now();
        const auto end = quietSince + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            const auto now = std::chrono::steady_clock::now();
            if (const int removed = cutTapInput(sink); removed > 0) {
                cut += removed;
                quietSince = now;
            } else if (now - quietSince > std::chrono::milliseconds(500)) {
                break;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return cut;
    }

    std::uint64_t framesRendered() const
    {
        std::uint64_t frames = 0;
        for (const auto& [id, controller] : engine->controllers())
            frames += controller->render().framesRendered();
        return frames;
    }

    // Meter ticks in step with the audio: each one waits until the taps have rendered more since
    // the last, so every tick judges audio that really went through them (the engine's own 50 ms
    // loop ticks meanwhile too) and 201 ticks take a few seconds instead of ten. Stops once
    // `until` holds after a tick. The ticks run, or -1 when the taps stopped rendering.
    int tickInStepWithTheAudio(
        int ticks, const std::function<bool()>& until = [] { return false; })
    {
        for (int tick = 1; tick <= ticks; ++tick) {
            const std::uint64_t before = framesRendered();
            if (!eventually([&] { return framesRendered() != before; }))
                return -1;
            engine->pollLevels();
            if (until())
                return tick;
        }
        return ticks;
    }

    QTemporaryDir dir;
    std::shared_ptr<sim::SimulatedWorkspace> workspace = std::make_shared<sim::SimulatedWorkspace>();
    std::unique_ptr<MonitorRecorder> recorder;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AudioEngine> engine;
};

class PipeWireRestartTest : public PipeWireEngineTest {
protected:
    void playStoredApps()
    {
        for (const StoredApp& app : kStoredApps)
            playApp(app.id, app.frequency);
    }

    bool allTapped() const
    {
        return std::all_of(std::begin(kStoredApps), std::end(kStoredApps),
                           [&](const StoredApp& app) { return tapped(app.id); });
    }

    // Every application heard on the speakers at its stored level, within `seconds`.
    void expectStoredLevels(int seconds)
    {
        for (const StoredApp& app : kStoredApps)
            EXPECT_TRUE(plays("speakers", app.frequency, kStoredLevel, 0.03, seconds))
                << app.id.toStdString();
    }

    // The footer's error: the server stopped.
    bool stoppedShown() const { return engine->lastTapError() == TapError::audioSystemStopped(); }

    void startTapped()
    {
        playStoredApps();
        engine->start();
        for (const StoredApp& app : kStoredApps)
            engine->setVolume(0.5f, app.id);
        ASSERT_TRUE(eventually([&] { return allTapped(); }));
        expectStoredLevels(20);
    }
};

struct Move {
    const char* what;
    double frequency;
    const char* from;
    const char* to;
};

// How long the tone was missing while it moved between sinks: from the end of its last window on
// the old sink at the level set to the start of its first one on the new sink, by arrival time.
inline double moveGapMs(MonitorRecorder& recorder, const Move& move)
{
    const MonitorRecorder::Recording from = recorder.kept(move.from);
    const MonitorRecorder::Recording to = recorder.kept(move.to);
    const std::vector<double> fromLevels = toneLevels(from.left, move.frequency);
    const std::vector<double> toLevels = toneLevels(to.left, move.frequency);
    std::optional<std::size_t> last, first;
    for (std::size_t i = 0; i < fromLevels.size(); ++i) {
        if (fromLevels[i] >= 0.5 * kSetLevel)
            last = i;
    }
    for (std::size_t i = 0; i < toLevels.size() && !first; ++i) {
        if (toLevels[i] >= 0.5 * kSetLevel)
            first = i;
    }
    if (!last || !first)
        return 1e9;
    const auto end = from.timeOf((*last + 1) * kLevelWindow);
    const auto start = to.timeOf(*first * kLevelWindow);
    return std::max(0.0, std::chrono::duration<double, std::milli>(start - end).count());
}

} // namespace pwtest
