// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's behaviour on the simulated audio system, on its manual clock: what each device
// played is read from its capture, in step with the audio the test lets pass.
#include "EngineBehaviour.h"

#include "platform/coreaudio/Backend.h"
#include "platform/sim/SimulatedAudioHardware.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>

namespace {

using namespace behaviour;

// Every simulated device runs at kRate, and each cycle() advances the hardware by kCycle frames,
// which is about 10.7 ms at 48 kHz.
constexpr std::uint32_t kRate = 48000;
constexpr std::uint32_t kCycle = 512;

// Multiplies before dividing, so short spans keep their frames: 200 ms gives 200 * 48000 / 1000 =
// 9600 frames.
std::uint32_t framesIn(std::chrono::milliseconds span)
{
    return std::uint32_t(span.count() * kRate / 1000);
}

// The driver type for the EngineBehaviour typed suite: it owns simulated hardware on a manual
// clock, installs it as the backend, and moves time forward only in whole cycles.
class SimulatedDriver {
public:
    bool start(std::string* why)
    {
        // In Manual mode no audio plays until cycle() calls advance(), so every capture matches
        // the frames the test has let pass.
        m_hardware =
            std::make_shared<sim::SimulatedAudioHardware>(sim::SimulatedAudioHardware::ClockMode::Manual);
        QString error;
        // On a load failure the reason goes to *why and the test is failed before false is
        // returned.
        if (!m_hardware->load(devicesOnly(), &error)) {
            *why = error.toStdString();
            ADD_FAILURE() << *why;
            return false;
        }
        // Keeps the backend that was replaced so stop() can put it back.
        m_previous = coreaudio::installBackend(m_hardware);
        return true;
    }

    void stop() { coreaudio::installBackend(m_previous); }

    std::shared_ptr<Clock> clock() { return m_clock; }
    std::shared_ptr<Workspace> workspace() { return m_workspace; }

    // A new process of the application. On the simulated system a process has one output, so an
    // application's new stream is a short-lived process of it.
    std::int32_t play(const QString& app, double frequency, std::optional<Streams> streams = {})
    {
        // Every app played is remembered so that startAudioSystem() can launch it again after a
        // stop.
        m_playing.push_back({app, frequency, streams});
        return launch(m_playing.back());
    }

    void unplug(const QString& uid) { m_hardware->setDevicePresent(uid, false); }
    void plugIn(const QString& uid) { m_hardware->setDevicePresent(uid, true); }
    void setSystemDefault(const QString& uid) { m_hardware->setDefaultOutput(uid); }

    // The engine hears of the stop and the return as the program's PipeWire backend tells it.
    void stopAudioSystem()
    {
        QString error;
        // Loading an empty scenario removes all devices and processes, so the open streams and
        // openers are dropped too; m_playing is kept for the restart.
        EXPECT_TRUE(m_hardware->load(sim::Scenario{}, &error)) << error.toStdString();
        m_streams.clear();
        m_openers.clear();
        if (engine)
            engine->reportAudioSystemStopped();
    }

    void startAudioSystem()
    {
        QString error;
        EXPECT_TRUE(m_hardware->load(devicesOnly(), &error)) << error.toStdString();
        // Each relaunch adds a new process with a fresh pid and, for apps with streams, a new
        // opener that starts at the current frame.
        for (Playing& playing : m_playing)
            launch(playing);
        if (engine)
            engine->reportAudioSystemRunning();
    }

    // Runs the main queue and the audio about as fast as real time, since the engine's own loops
    // wait on the wall clock.
    bool waitUntil(const std::function<bool()>& condition, int seconds)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        // Each pass runs one 512-frame cycle and then sleeps 10 ms, so the simulated audio keeps
        // roughly in step with the wall clock the condition may depend on.
        while (!condition()) {
            if (elapsed.elapsed() > seconds * 1000)
                return false;
            cycle();
            QThread::msleep(10);
        }
        return true;
    }

    bool reaches(const QString& uid, double frequency, double amplitude, double tolerance, double* last)
    {
        // run() rounds up to whole cycles: 9600 frames take 19 cycles.
        run(framesIn(200ms));
        // After the first 200 ms, this checks up to 100 more times, each about 100 ms later, so a
        // tone gets about 10 s of simulated audio to settle.
        for (int tries = 0; tries < 100; ++tries) {
            const std::vector<float> left = leftOf(m_hardware->capturedAudio(uid));
            // The window is kRate / 5 = 9600 samples, the last 200 ms of the left channel captured
            // since the last keep().
            const std::size_t window = kRate / 5;
            if (left.size() >= window) {
                *last = pwtest::toneAmplitude(left.end() - std::ptrdiff_t(window), window, frequency);
                if (std::abs(*last - amplitude) <= tolerance)
                    return true;
            }
            run(framesIn(100ms));
        }
        return false;
    }

    // Clears the captures so that kept() and moveGapMs() see only the audio played after this
    // call.
    void keep() { m_hardware->clearCapturedAudio(); }
    void keepFor(std::chrono::milliseconds span) { run(framesIn(span)); }
    std::vector<float> kept(const QString& uid) { return leftOf(m_hardware->capturedAudio(uid)); }

    // Returns the simulated hardware's current taps (by uuid) and aggregates (by id) as one
    // comma-separated text.
    std::string plumbing()
    {
        QStringList objects;
        for (const coreaudio::CATapDescription& tap : m_hardware->taps())
            objects.append(tap.uuid.toString());
        for (const sim::AggregateInfo& aggregate : m_hardware->aggregates())
            objects.append(QString::number(aggregate.id));
        return objects.join(QStringLiteral(", ")).toStdString();
    }

    // Every device is captured in the same cycles, so window indices are one timeline.
    double moveGapMs(double frequency, const QString& from, const QString& to)
    {
        const std::vector<double> fromLevels = toneLevels(kept(from), frequency);
        const std::vector<double> toLevels = toneLevels(kept(to), frequency);
        std::optional<std::size_t> lastOn, firstOn;
        for (std::size_t i = 0; i < fromLevels.size(); ++i) {
            // lastOn ends as the last window where the tone is at least half of kSetLevel on the
            // old device.
            if (fromLevels[i] >= 0.5 * kSetLevel)
                lastOn = i;
        }
        for (std::size_t i = 0; i < toLevels.size() && !firstOn; ++i) {
            if (toLevels[i] >= 0.5 * kSetLevel)
                firstOn = i;
        }
        // If the tone never shows on either device, the gap is reported as 1e9 ms, so any bound on
        // the gap fails.
        if (!lastOn || !firstOn)
            return 1e9;
        // Only the silent windows strictly between the two count. With lastOn 10 and firstOn 13,
        // that is 2 windows of kLevelWindow frames, converted to ms at 48 kHz. Windows that touch
        // or overlap give 0.
        return *firstOn > *lastOn + 1 ? double(*firstOn - *lastOn - 1) * 1000.0 * kLevelWindow / kRate : 0.0;
    }

    // When this is null, stopping and starting the audio system changes the hardware without
    // reporting to any engine.
    AudioEngine* engine = nullptr;

private:
    struct Playing {
        QString app;
        double frequency;
        std::optional<Streams> streams;
    };
    // A short-lived stream process, removed by cycle() once m_frame reaches ends.
    struct OpenStream {
        std::int32_t pid;
        std::uint64_t ends; // frame
    };
    // next is the frame at which the next stream process of this app opens.
    struct StreamOpener {
        QString app;
        Streams streams;
        std::uint64_t next; // frame
    };

    static sim::Scenario devicesOnly()
    {
        sim::Scenario scenario;
        for (const QString& uid : kDevices) {
            sim::DeviceSpec device;
            device.uid = uid;
            device.name = uid;
            device.transport = uid == QStringLiteral("usb") ? coreaudio::kAudioDeviceTransportTypeUSB
                                                            : coreaudio::kAudioDeviceTransportTypeBuiltIn;
            device.sampleRate = kRate;
            device.output = {2};
            scenario.devices.push_back(device);
        }
        scenario.defaultOutput = QStringLiteral("speakers");
        return scenario;
    }

    // Takes the even-indexed samples of interleaved stereo. Six samples give three; an odd
    // trailing sample is dropped.
    static std::vector<float> leftOf(const std::vector<float>& stereo)
    {
        std::vector<float> left(stereo.size() / 2);
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = stereo[2 * i];
        return left;
    }

    std::int32_t addProcess(const QString& app, double frequency)
    {
        sim::ProcessSpec process;
        // Pids count up from 1001 and are never reused, not even across restarts of the audio
        // system.
        process.pid = m_nextPID++;
        process.bundleID = app;
        // The executable is named after the last dotted part of the app id in lower case, for
        // example "org.example.Player" becomes /usr/bin/player.
        process.executable = QStringLiteral("/usr/bin/") + app.section(QLatin1Char('.'), -1).toLower();
        process.running = true;
        process.signal = {sim::SignalSpec::Type::Sine, frequency, float(kNativeLevel)};
        EXPECT_NE(m_hardware->addProcess(process), 0u);
        return process.pid;
    }

    std::int32_t launch(const Playing& playing)
    {
        m_workspace->addInstalledApp({playing.app,
                                      QStringLiteral("/usr/share/applications/%1.desktop").arg(playing.app),
                                      playing.app.section(QLatin1Char('.'), -1), QString()});
        const std::int32_t pid = addProcess(playing.app, playing.frequency);
        if (playing.streams)
            m_openers.push_back({playing.app, *playing.streams, m_frame});
        return pid;
    }

    // One cycle of the system: the main thread's turn ends (the tasks posted in it run, and the
    // timers that are due), the application streams open and close, the audio plays.
    void cycle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // Streams that have run their length are removed before new ones are opened in the same
        // cycle.
        for (auto it = m_streams.begin(); it != m_streams.end();) {
            if (it->ends <= m_frame) {
                m_hardware->removeProcess(it->pid);
                it = m_streams.erase(it);
            } else {
                ++it;
            }
        }
        if (m_hardware->defaultOutputUID()) { // the system runs
            for (StreamOpener& opener : m_openers) {
                // The while loop opens as many streams as have come due. When everyMs is shorter
                // than a cycle, more than one opens in a single cycle.
                while (opener.next <= m_frame) {
                    m_streams.push_back(
                        {addProcess(opener.app, opener.streams.frequency),
                         m_frame + framesIn(std::chrono::milliseconds(opener.streams.lengthMs))});
                    opener.next += framesIn(std::chrono::milliseconds(opener.streams.everyMs));
                }
            }
        }
        // The hardware advances after the new processes are added, so they already sound in this
        // cycle.
        m_hardware->advance(kCycle);
        m_frame += kCycle;
    }

    void run(std::uint32_t frames)
    {
        for (std::uint32_t done = 0; done < frames; done += kCycle)
            cycle();
    }

    std::shared_ptr<sim::SimulatedAudioHardware> m_hardware;
    std::shared_ptr<coreaudio::Backend> m_previous;
    std::shared_ptr<sim::SimulatedWorkspace> m_workspace = std::make_shared<sim::SimulatedWorkspace>();
    std::shared_ptr<ManualClock> m_clock = std::make_shared<ManualClock>();
    std::vector<Playing> m_playing;
    std::vector<StreamOpener> m_openers;
    std::vector<OpenStream> m_streams;
    // The total of frames advanced, one timeline for stream openings and endings.
    std::uint64_t m_frame = 0;
    std::int32_t m_nextPID = 1001;
};

} // namespace

namespace behaviour {
INSTANTIATE_TYPED_TEST_SUITE_P(Simulated, EngineBehaviour, SimulatedDriver);
} // namespace behaviour
