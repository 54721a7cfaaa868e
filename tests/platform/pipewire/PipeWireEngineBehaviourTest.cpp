// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's behaviour on a real graph, against a private daemon: applications are test
// programs playing sines, and what each sink plays is recorded from its monitor.
#include "PipeWireEngineFixture.h"

#include "audio/devices/AudioDeviceReader.h"
#include "platform/behaviour/EngineBehaviour.h"
#include "platform/coreaudio/Backend.h"
#include "platform/pipewire/PipeWireAudioHardware.h"
#include "platform/sim/SimulatedWorkspace.h"
#include "platform/system/Clock.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

#include <map>

namespace {

using namespace behaviour;
using pwtest::MonitorRecorder;
using pwtest::PipeWireTestDaemon;

// A sink that outlives the tool that made it, as a device does, so a test can take it away.
const QStringList kUSBArguments{
    QStringLiteral("create-node"), QStringLiteral("adapter"),
    QStringLiteral("{ factory.name = support.null-audio-sink node.name = usb media.class = Audio/Sink "
                   "audio.position = [ FL FR ] priority.session = 100 object.linger = true }")};

// Drives the EngineBehaviour suite on a private daemon. start() installs the backend and records
// every sink, and stop() undoes both. `engine` is read by the server callbacks and can be null
// until the suite sets it.
class PipeWireDriver {
public:
    // Returns false with `why` set only when no daemon is installed; other failures add a test
    // failure. It succeeds once the usb sink is visible through the installed backend, waiting up
    // to 20 s.
    bool start(std::string* why)
    {
        if (!PipeWireTestDaemon::binariesPresent()) {
            *why = "no PipeWire daemon installed";
            return false;
        }
        // One daemon for the test program; CTest runs each test in a program of its own.
        static std::unique_ptr<PipeWireTestDaemon> daemon;
        QString error;
        if (!daemon) {
            daemon = std::make_unique<PipeWireTestDaemon>();
            if (!daemon->start(&error)) {
                ADD_FAILURE() << error.toStdString();
                return false;
            }
        }
        m_daemon = daemon.get();
        m_daemon->makeCurrent();
        // The usb sink is made on each start, because stop() destroys it.
        m_daemon->run(QStringLiteral("pw-cli"), kUSBArguments);

        pipewire::PipeWireOptions options;
        // Wired as the program wires it.
        options.serverLost = [this] {
            if (engine)
                engine->reportAudioSystemStopped();
        };
        options.serverBack = [this] {
            if (engine)
                engine->reportAudioSystemRunning();
        };
        m_hardware = pipewire::PipeWireAudioHardware::connect(options, &error);
        if (!m_hardware) {
            ADD_FAILURE() << error.toStdString();
            return false;
        }
        // From here on the coreaudio free functions, including device lookups by UID, answer from
        // this hardware.
        coreaudio::installBackend(m_hardware);
        startRecorder();
        return waitUntil([] { return AudioDeviceReader::findDevice(QStringLiteral("usb")) != 0; }, 20);
    }

    void stop()
    {
        // Runs while the backend is still installed, because removeUSB looks the device up through
        // it and asks the hardware for its node id.
        removeUSB();
        coreaudio::installBackend(nullptr);
        if (m_hardware)
            m_hardware->shutdown();
        m_hardware.reset();
        m_clients.clear();
        m_recorder.reset();
        // The next test in this program starts with the speakers as the default again.
        setSystemDefault(QStringLiteral("speakers"));
        // Waits for the daemon's metadata to name the speakers; the result is ignored, so a
        // timeout does not fail this test.
        PipeWireTestDaemon::waitUntil(
            [&] { return m_daemon->metadata(QStringLiteral("default.audio.sink")).contains("speakers"); });
    }

    std::shared_ptr<Clock> clock() { return Clock::system(); }
    std::shared_ptr<Workspace> workspace() { return std::make_shared<sim::SimulatedWorkspace>(); }

    // Each request is remembered in m_playing, so startAudioSystem can launch it again. Returns
    // the new process's id.
    std::int32_t play(const QString& app, double frequency, std::optional<Streams> streams = {})
    {
        m_playing.push_back({app, frequency, streams});
        return launch(m_playing.back());
    }

    void unplug(const QString& uid)
    {
        const coreaudio::AudioObjectID device = AudioDeviceReader::findDevice(uid);
        ASSERT_NE(device, 0u);
        // Destroys the sink's node by its graph id; the recording of that sink is left in place
        // and goes silent.
        m_daemon->run(QStringLiteral("pw-cli"),
                      {QStringLiteral("destroy"), QString::number(m_hardware->nodeID(device))});
    }

    // Only the usb sink comes and goes. A new sink is recorded anew, under a name of its own.
    void plugIn(const QString& uid)
    {
        // An ASSERT in a void method only returns from it, so a wrong UID skips the recreation and
        // the recording.
        ASSERT_EQ(uid, QStringLiteral("usb"));
        m_daemon->run(QStringLiteral("pw-cli"), kUSBArguments);
        recordSink(uid);
    }

    void setSystemDefault(const QString& uid)
    {
        // Sets the configured default sink on object 0 of the "default" metadata. The value is
        // JSON such as {"name":"usb"}.
        m_daemon->run(QStringLiteral("pw-metadata"),
                      {QStringLiteral("-n"), QStringLiteral("default"), QStringLiteral("0"),
                       QStringLiteral("default.configured.audio.sink"),
                       QStringLiteral("{\"name\":\"%1\"}").arg(uid), QStringLiteral("Spa:String:JSON")});
    }

    // The daemon is killed outright, as a crash or a `systemctl --user restart` does; the
    // applications and the recorder go with it.
    void stopAudioSystem()
    {
        // m_playing survives the kill, so startAudioSystem can relaunch every application.
        m_daemon->killDaemon();
        m_clients.clear();
        m_recorder.reset();
    }

    void startAudioSystem()
    {
        QString error;
        ASSERT_TRUE(m_daemon->startDaemon(&error) && m_daemon->startSessionManager(&error))
            << error.toStdString();
        // The usb sink is recreated, because the node lived in the daemon that was killed.
        m_daemon->run(QStringLiteral("pw-cli"), kUSBArguments);
        startRecorder();
        // Relaunches every remembered application, in the order first played, with its original
        // arguments; each gets a new process id.
        for (const Playing& playing : m_playing)
            launch(playing);
    }

    bool waitUntil(const std::function<bool()>& condition, int seconds)
    {
        return pwtest::PipeWireFixture::eventually(condition, seconds);
    }

    bool reaches(const QString& uid, double frequency, double amplitude, double tolerance, double* last)
    {
        // An unknown UID maps to an empty name that the recorder has no capture for. Its amplitude
        // then stays -1, so this waits the full 20 s and fails.
        return m_recorder->reaches(
            recording(uid), frequency, amplitude, tolerance,
            [this](auto condition) { return waitUntil(condition, 20); }, last);
    }

    void keep()
    {
        // Set so that sinks recorded later, through plugIn or after a restart, start keeping too.
        m_keeping = true;
        for (const auto& [uid, name] : m_recordings)
            m_recorder->keep(name);
    }

    // Until every sink has kept this much more audio than now.
    void keepFor(std::chrono::milliseconds span)
    {
        std::map<std::string, std::size_t> start;
        for (const auto& [uid, name] : m_recordings)
            start[name] = m_recorder->kept(name).left.size();
        // Converts the span to samples. For example, at 48000 Hz, 100 ms is 100 * 48000 / 1000 =
        // 4800 more samples per sink.
        const std::size_t more = std::size_t(span.count()) * MonitorRecorder::kRate / 1000;
        // Only recordings that exist now are awaited. A sink that stops delivering makes this fail
        // after 20 s.
        EXPECT_TRUE(waitUntil(
            [&] {
                for (const auto& [name, size] : start) {
                    if (m_recorder->kept(name).left.size() < size + more)
                        return false;
                }
                return true;
            },
            20));
    }

    std::vector<float> kept(const QString& uid) { return m_recorder->kept(recording(uid)).left; }

    // The names of our sinks and filters in the graph.
    std::string plumbing()
    {
        // Captures each node name beginning with "quillmere." from pw-cli's listing.
        static const QRegularExpression name(QStringLiteral("node\\.name = \"(quillmere\\.[^\"]*)\""));
        QStringList names;
        auto it = name.globalMatch(QString::fromUtf8(
            m_daemon->run(QStringLiteral("pw-cli"), {QStringLiteral("ls"), QStringLiteral("Node")})));
        while (it.hasNext())
            names.append(it.next().captured(1));
        // Sorting makes the result independent of the order the daemon lists nodes in.
        names.sort();
        return names.join(QStringLiteral(", ")).toStdString();
    }

    double moveGapMs(double frequency, const QString& from, const QString& to)
    {
        const std::string fromName = recording(from);
        const std::string toName = recording(to);
        // The names outlive the call, so their c_str pointers stay valid for it.
        return pwtest::moveGapMs(*m_recorder, {"", frequency, fromName.c_str(), toName.c_str()});
    }

    AudioEngine* engine = nullptr;

private:
    struct Playing {
        QString app;
        double frequency;
        std::optional<Streams> streams;
    };

    std::int32_t launch(const Playing& playing)
    {
        // The arguments are frequency and level, then optional "--every" with the interval, the
        // stream frequency and the length, then the properties. The name is the last dot-separated
        // part of the id, e.g. "org.example.Player" gives "Player".
        QStringList arguments{QString::number(playing.frequency), QString::number(kNativeLevel)};
        if (playing.streams)
            arguments << QStringLiteral("--every") << QString::number(playing.streams->everyMs)
                      << QString::number(playing.streams->frequency)
                      << QString::number(playing.streams->lengthMs);
        arguments << QStringLiteral("application.id=") + playing.app
                  << QStringLiteral("application.name=") + playing.app.section(QLatin1Char('.'), -1);
        m_clients.push_back(m_daemon->startClient(QStringLiteral(QUILLMERE_TEST_SINE), arguments));
        return std::int32_t(m_clients.back()->processId());
    }

    void startRecorder()
    {
        // A fresh recorder starts with no captures, so the UID map is emptied and every device in
        // kDevices is recorded again under new names.
        m_recorder = std::make_unique<MonitorRecorder>();
        ASSERT_TRUE(m_recorder->connected());
        m_recordings.clear();
        for (const QString& uid : kDevices)
            recordSink(uid);
    }

    // A recording does not follow its sink through a removal, and a name is recorded once.
    void recordSink(const QString& uid)
    {
        // m_recorded is never reset, so every recording gets a name used once, such as "usb#3",
        // even for the same UID.
        const std::string name = uid.toStdString() + "#" + std::to_string(++m_recorded);
        m_recorder->record(name, uid.toStdString(), {SPA_AUDIO_CHANNEL_FL, SPA_AUDIO_CHANNEL_FR}, 0);
        // Replaces any earlier recording of this UID, so later lookups follow the newest sink.
        m_recordings[uid] = name;
        if (m_keeping)
            m_recorder->keep(name);
    }

    std::string recording(const QString& uid) const
    {
        const auto it = m_recordings.find(uid);
        return it == m_recordings.end() ? std::string() : it->second;
    }

    void removeUSB()
    {
        // No hardware means start() failed before connecting, so there is nothing to look the sink
        // up through.
        if (!m_hardware)
            return;
        // findDevice gives 0 when the usb sink is absent, for example after a test unplugged it,
        // and then nothing is destroyed.
        if (const coreaudio::AudioObjectID usb = AudioDeviceReader::findDevice(QStringLiteral("usb")))
            m_daemon->run(QStringLiteral("pw-cli"),
                          {QStringLiteral("destroy"), QString::number(m_hardware->nodeID(usb))});
    }

    PipeWireTestDaemon* m_daemon = nullptr;
    std::shared_ptr<pipewire::PipeWireAudioHardware> m_hardware;
    std::unique_ptr<MonitorRecorder> m_recorder;
    // Updated by recordSink and emptied by startRecorder.
    std::map<QString, std::string> m_recordings; // device UID → the recording of its sink
    int m_recorded = 0;
    bool m_keeping = false;
    std::vector<std::shared_ptr<QProcess>> m_clients;
    // Every application launched through play(), kept in order for relaunching after a daemon
    // restart.
    std::vector<Playing> m_playing;
};

} // namespace

namespace behaviour {
// Runs the EngineBehaviour suite with PipeWireDriver as its driver.
INSTANTIATE_TYPED_TEST_SUITE_P(PipeWire, EngineBehaviour, PipeWireDriver);
} // namespace behaviour
