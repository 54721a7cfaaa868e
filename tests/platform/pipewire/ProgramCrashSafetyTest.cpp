// SPDX-License-Identifier: GPL-3.0-or-later
// The real program on a real graph, stopped the orderly way (SIGTERM, as a desktop session ends
// it) or killed outright: every application it tapped plays again, nothing of ours is left in the
// graph, in the session manager's metadata or in its stored stream state, and the session manager
// still remembers where each application plays. How long the sound took to come back is printed
// with each case (and kept as a test property); it is measured, not asserted.

#include "MonitorRecorder.h"
#include "PipeWireTestDaemon.h"

#include "audio/engine/AppAudioState.h"
#include "platform/system/UserDefaults.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>

namespace pwtest {
namespace {

using Clock = std::chrono::steady_clock;

enum class OwnTarget {
    none,       // follows the default
    moved,      // moved there by the user in the desktop's sound settings (the sink named in the metadata)
    remembered, // moved there in an earlier run; the session manager sends it there again
    property,   // the application asks for it itself
};

struct Player {
    const char* id;
    // The session manager remembers targets per media role first: one each keeps them apart.
    const char* role;
    double frequency;
    const char* ownSink;
    OwnTarget target;
};

// Whole multiples of 50 Hz: a 20 ms window holds whole cycles of each, so none leaks into
// another's measurement.
const Player kPlayers[] = {
    {"org.example.Player", "Music", 450, "speakers", OwnTarget::none},
    {"org.example.Radio", "Movie", 1000, "headphones", OwnTarget::moved},
    {"org.example.Podcast", "Production", 2000, "headphones", OwnTarget::remembered},
    {"org.example.Game", "Game", 1500, "hdmi", OwnTarget::property},
};

constexpr double kNative = 0.5;
// Every player is stored at half volume: tapped it is heard at a quarter of its level, which
// tells the tapped sound from the native one on the same sink.
constexpr double kTapped = kNative * 0.25;
constexpr std::size_t kShortWindow = MonitorRecorder::kRate / 50;

constexpr char kOurPrefix[] = "quillmere.";
constexpr char kTapPrefix[] = "quillmere.tap.";
constexpr char kMixPrefix[] = "quillmere.mix.";

// One look at the graph through pw-dump.
class Graph {
public:
    explicit Graph(const PipeWireTestDaemon& daemon)
        : m_objects(QJsonDocument::fromJson(daemon.run(QStringLiteral("pw-dump"), {})).array())
    {
    }

    // The nodes named as ours: private sinks and mixing filters.
    QStringList ourNodes() const
    {
        QStringList names;
        for (const QJsonValue& object : m_objects) {
            const QString name = props(object).value(QStringLiteral("node.name")).toString();
            if (isA(object, "Node") && name.startsWith(QLatin1String(kOurPrefix)))
                names.append(name);
        }
        return names;
    }

    int streamOf(const char* applicationID) const
    {
        for (const QJsonValue& object : m_objects) {
            if (isA(object, "Node") && props(object).value(QStringLiteral("application.id")).toString() ==
                                           QLatin1String(applicationID))
                return object[QStringLiteral("id")].toInt();
        }
        return -1;
    }

    int nodeNamed(const QString& name) const
    {
        for (const QJsonValue& object : m_objects) {
            if (isA(object, "Node") && props(object).value(QStringLiteral("node.name")).toString() == name)
                return object[QStringLiteral("id")].toInt();
        }
        return -1;
    }

    bool linked(int from, int to) const
    {
        for (const QJsonValue& object : m_objects) {
            const QJsonObject info = object[QStringLiteral("info")].toObject();
            if (isA(object, "Link") && info.value(QStringLiteral("output-node-id")).toInt() == from &&
                info.value(QStringLiteral("input-node-id")).toInt() == to)
                return true;
        }
        return false;
    }

    int serialOf(const char* nodeName) const
    {
        for (const QJsonValue& object : m_objects) {
            if (isA(object, "Node") &&
                props(object).value(QStringLiteral("node.name")).toString() == QLatin1String(nodeName))
                return int(props(object).value(QStringLiteral("object.serial")).toInteger(-1));
        }
        return -1;
    }

    // The "target.object" entries of the default metadata, by subject.
    QMap<int, QString> targets() const
    {
        QMap<int, QString> found;
        for (const QJsonValue& object : m_objects) {
            if (!isA(object, "Metadata") ||
                object[QStringLiteral("props")][QStringLiteral("metadata.name")].toString() !=
                    QLatin1String("default"))
                continue;
            for (const QJsonValue& entry : object[QStringLiteral("metadata")].toArray()) {
                if (entry[QStringLiteral("key")].toString() != QLatin1String("target.object"))
                    continue;
                // A name, or a serial, which the dump shows as a number.
                const QJsonValue value = entry[QStringLiteral("value")];
                found.insert(entry[QStringLiteral("subject")].toInt(),
                             value.isString() ? value.toString() : QString::number(value.toInteger()));
            }
        }
        return found;
    }

    bool valid() const { return !m_objects.isEmpty(); }

private:
    static bool isA(const QJsonValue& object, const char* type)
    {
        return object[QStringLiteral("type")].toString() ==
               QStringLiteral("PipeWire:Interface:") + QLatin1String(type);
    }
    static QJsonObject props(const QJsonValue& object)
    {
        return object[QStringLiteral("info")][QStringLiteral("props")].toObject();
    }

    QJsonArray m_objects;
};

class ProgramCrashSafetyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!PipeWireTestDaemon::binariesPresent() ||
            QStandardPaths::findExecutable(QStringLiteral("pw-dump")).isEmpty())
            GTEST_SKIP() << "no PipeWire daemon installed";
        // A daemon of its own per test: the session manager's memory of streams and its stored
        // state start empty.
        daemon = std::make_unique<PipeWireTestDaemon>();
        QString error;
        ASSERT_TRUE(daemon->start(&error)) << error.toStdString();
        recorder = std::make_unique<MonitorRecorder>();
        ASSERT_TRUE(recorder->connected());
        for (const char* sink : kSinks)
            recorder->record(sink);

        AppAudioState halfVolume;
        halfVolume.volume = 0.5f;
        AppAudioState::Map states;
        for (const Player& player : kPlayers)
            states.insert(QLatin1String(player.id), halfVolume);
        UserDefaults(defaultsFile())
            .setValue(QStringLiteral("Quillmere.appStates.v1"), *AppAudioState::encode(states));

        for (const Player& player : kPlayers) {
            startPlayer(player);
            if (player.target == OwnTarget::moved || player.target == OwnTarget::remembered) {
                // As the desktop's sound settings move it: the sink's serial as the stream's target.
                int stream = -1;
                ASSERT_TRUE(PipeWireTestDaemon::waitUntil(
                    [&] { return (stream = Graph(*daemon).streamOf(player.id)) >= 0; }));
                daemon->run(QStringLiteral("pw-metadata"),
                            {QStringLiteral("-n"), QStringLiteral("default"), QString::number(stream),
                             QStringLiteral("target.object"),
                             QString::number(Graph(*daemon).serialOf(player.ownSink))});
            }
            if (player.target == OwnTarget::remembered) {
                // Quit and started again once the session manager has stored the move: it sends
                // the new stream there itself.
                ASSERT_TRUE(PipeWireTestDaemon::waitUntil([&] { return remembers(player); }));
                clients.pop_back();
                startPlayer(player);
            }
        }
        for (const Player& player : kPlayers)
            ASSERT_TRUE(plays(player.ownSink, player.frequency, kNative)) << player.id;
    }

    void startPlayer(const Player& player)
    {
        QStringList props{QStringLiteral("application.id=%1").arg(QLatin1String(player.id)),
                          QStringLiteral("application.name=%1").arg(QLatin1String(player.id).mid(12)),
                          QStringLiteral("media.role=%1").arg(QLatin1String(player.role))};
        if (player.target == OwnTarget::property)
            props.append(QStringLiteral("target.object=%1").arg(QLatin1String(player.ownSink)));
        clients.push_back(daemon->startClient(
            QStringLiteral(QUILLMERE_TEST_SINE),
            QStringList{QString::number(player.frequency), QString::number(kNative)} + props));
    }

    // What the session manager keeps in its state folder (stream targets, sink volumes), written a
    // moment after each change.
    QByteArray storedState() const
    {
        QFile file(daemon->stateDir() + QStringLiteral("/wireplumber/restore-stream"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    bool remembers(const Player& player) const
    {
        return storedState().contains(QStringLiteral("Output/Audio:media.role:%1:target=%2\n")
                                          .arg(QLatin1String(player.role), QLatin1String(player.ownSink))
                                          .toUtf8());
    }

    void TearDown() override
    {
        for (auto& program : programs) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(5000);
            }
        }
        programs.clear();
        clients.clear();
        recorder.reset();
        daemon.reset();
    }

    QString defaultsFile() const { return dir.filePath(QStringLiteral("defaults.json")); }

    // The program on the test daemon, with the stored states above, headless, and a runtime
    // folder of its own so its one-instance lock meets no other run. QUILLMERE_TEST_PROGRAM names
    // another build of it (a sanitized one) to run instead.
    // With `output`, what it prints goes to that file instead of the test's own output.
    QProcess& startProgram(const QStringList& extra = {}, const QString& output = {})
    {
        auto runtime = std::make_unique<QTemporaryDir>();
        auto config = std::make_unique<QTemporaryDir>();
        QProcessEnvironment environment = daemon->environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime->path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config->path());
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(output.isEmpty() ? QProcess::ForwardedChannels
                                                        : QProcess::MergedChannels);
        if (!output.isEmpty())
            process->setStandardOutputFile(output);
        process->start(qEnvironmentVariable("QUILLMERE_TEST_PROGRAM", QStringLiteral(QUILLMERE_PROGRAM)),
                       QStringList{QStringLiteral("--backend"), QStringLiteral("pipewire"),
                                   QStringLiteral("--defaults"), defaultsFile()} +
                           extra);
        process->waitForStarted(5000);
        folders.push_back(std::move(runtime));
        folders.push_back(std::move(config));
        programs.push_back(std::move(process));
        return *programs.back();
    }

    // Waits until the sink carries the frequency at about this amplitude, measured over audio
    // recorded after the call.
    bool plays(const char* sink, double frequency, double amplitude, double tolerance = 0.03)
    {
        double last = -1;
        const bool reached = recorder->reaches(
            sink, frequency, amplitude, tolerance,
            [](auto condition) { return PipeWireTestDaemon::waitUntil(condition); }, &last);
        if (!reached)
            ADD_FAILURE() << sink << " at " << frequency << " Hz: " << last << ", expected " << amplitude;
        return reached;
    }

    // Waits until every player's stream names a private sink of ours as its target and is linked
    // to it, and the program plays them all on the default at their stored volume.
    void waitUntilTapped()
    {
        const bool tapped = PipeWireTestDaemon::waitUntil([&] {
            const Graph graph(*daemon);
            const QMap<int, QString> targets = graph.targets();
            for (const Player& player : kPlayers) {
                const int stream = graph.streamOf(player.id);
                const QString target = targets.value(stream);
                if (!target.startsWith(QLatin1String(kTapPrefix)) ||
                    !graph.linked(stream, graph.nodeNamed(target)))
                    return false;
            }
            return true;
        });
        ASSERT_TRUE(tapped) << "the program did not tap every player";
        // Tapped, each plays where the program sends it (the default) and nowhere else.
        for (const Player& player : kPlayers) {
            ASSERT_TRUE(plays("speakers", player.frequency, kTapped)) << player.id;
            if (std::strcmp(player.ownSink, "speakers") != 0) {
                ASSERT_TRUE(plays(player.ownSink, player.frequency, 0.0, 0.002)) << player.id;
            }
        }
    }

    // Waits until each player is heard at its native level on `sinkOf(player)`; prints and records
    // how long after `since` the short window first held it (so the figure includes the up to
    // 20 ms of the window and one graph cycle of the recording).
    template <typename SinkOf> void measureReturn(const char* how, Clock::time_point since, SinkOf sinkOf)
    {
        std::map<const Player*, Clock::time_point> back;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (back.size() < std::size(kPlayers) && Clock::now() < deadline) {
            for (const Player& player : kPlayers) {
                const double measured = recorder->amplitude(sinkOf(player), player.frequency, kShortWindow);
                if (!back.count(&player) && measured >= 0 && std::abs(measured - kNative) <= 0.05)
                    back[&player] = Clock::now();
            }
            QThread::msleep(2);
        }
        for (const Player& player : kPlayers) {
            const auto it = back.find(&player);
            if (it == back.end()) {
                ADD_FAILURE() << player.id << " is not heard on " << sinkOf(player) << " after " << how;
                continue;
            }
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(it->second - since).count();
            std::printf("[  return  ] %s: %s back on %s after %lld ms\n", how, player.id, sinkOf(player),
                        static_cast<long long>(ms));
            std::fflush(stdout);
            RecordProperty(std::string(how) + " " + player.id + " return ms", static_cast<int>(ms));
            // Steadily so, over the long window too.
            EXPECT_TRUE(plays(sinkOf(player), player.frequency, kNative)) << player.id;
        }
    }

    QStringList ourNodes() const { return Graph(*daemon).ourNodes(); }

    // Nothing of ours in the graph, and no stream target naming a private sink of ours.
    void expectNothingOfOursLeft()
    {
        QString left;
        const bool clean = PipeWireTestDaemon::waitUntil([&] {
            const Graph graph(*daemon);
            const QStringList ours = graph.ourNodes();
            const QMap<int, QString> targets = graph.targets();
            left = QStringLiteral("nodes: %1; targets:").arg(ours.join(QStringLiteral(", ")));
            bool stale = false;
            for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
                left += QStringLiteral(" %1 → %2").arg(it.key()).arg(it.value());
                stale = stale || it.value().startsWith(QLatin1String(kTapPrefix));
            }
            left += QStringLiteral("; streams:");
            for (const Player& player : kPlayers)
                left += QStringLiteral(" %1 %2").arg(QLatin1String(player.id)).arg(graph.streamOf(player.id));
            return graph.valid() && ours.isEmpty() && !stale;
        });
        EXPECT_TRUE(clean) << "left behind: " << left.toStdString();
    }

    // Once the session manager has stored its state after `since`, it remembers the targets of
    // `players` again and keeps nothing naming a sink or filter of ours.
    void expectStoredStateAsBefore(const QDateTime& since, const std::vector<const Player*>& players)
    {
        const QString file = daemon->stateDir() + QStringLiteral("/wireplumber/restore-stream");
        const bool stored = PipeWireTestDaemon::waitUntil([&] {
            if (QFileInfo(file).lastModified() < since)
                return false;
            for (const Player* player : players) {
                if (!remembers(*player))
                    return false;
            }
            return true;
        });
        EXPECT_TRUE(stored) << "the session manager forgot where a player plays:\n"
                            << storedState().toStdString();
        const QByteArray state = storedState();
        EXPECT_FALSE(state.contains(kTapPrefix) || state.contains(kMixPrefix)) << state.toStdString();
    }

    static std::vector<const Player*> playersWith(std::initializer_list<OwnTarget> targets)
    {
        std::vector<const Player*> found;
        for (const Player& player : kPlayers) {
            if (std::find(targets.begin(), targets.end(), player.target) != targets.end())
                found.push_back(&player);
        }
        return found;
    }

    QTemporaryDir dir;
    std::unique_ptr<PipeWireTestDaemon> daemon;
    std::unique_ptr<MonitorRecorder> recorder;
    std::vector<std::shared_ptr<QProcess>> clients;
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    std::vector<std::unique_ptr<QProcess>> programs;
};

TEST_F(ProgramCrashSafetyTest, ATerminatedProgramGivesEveryStreamBackToItsOwnSinkAndLeavesNothingBehind)
{
    QProcess& program = startProgram();
    ASSERT_NO_FATAL_FAILURE(waitUntilTapped());

    const QDateTime signalled = QDateTime::currentDateTime();
    const auto since = Clock::now();
    program.terminate();
    measureReturn("SIGTERM", since, [](const Player& player) { return player.ownSink; });
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    expectNothingOfOursLeft();
    expectStoredStateAsBefore(signalled, playersWith({OwnTarget::moved, OwnTarget::remembered}));
}

TEST_F(ProgramCrashSafetyTest, AKilledProgramLeavesEveryStreamPlayingAndTheNextStartClearsItsTargets)
{
    QProcess& killed = startProgram();
    ASSERT_NO_FATAL_FAILURE(waitUntilTapped());

    // The private sinks die with the connection and the session manager moves the streams on;
    // the stale targets still stand, so even a stream with a sink of its own falls back to the
    // default until the next start clears them.
    const auto since = Clock::now();
    killed.kill();
    measureReturn("SIGKILL", since, [](const Player&) { return "speakers"; });
    ASSERT_TRUE(killed.waitForFinished(20000));
    EXPECT_TRUE(PipeWireTestDaemon::waitUntil([&] { return ourNodes().isEmpty(); }))
        << ourNodes().join(QStringLiteral(", ")).toStdString();

    // Started again without tapping, it clears them: the applications that ask for a sink of
    // their own or were sent to one by the session manager are back on it, and no target names a
    // sink of ours. Where the user had moved one only the killed run knew; it stays on the default.
    const QDateTime restarted = QDateTime::currentDateTime();
    QProcess& next = startProgram({QStringLiteral("--no-audio")});
    for (const Player* player : playersWith({OwnTarget::property, OwnTarget::remembered}))
        EXPECT_TRUE(plays(player->ownSink, player->frequency, kNative)) << player->id;
    expectNothingOfOursLeft();
    expectStoredStateAsBefore(restarted, playersWith({OwnTarget::remembered}));

    next.terminate();
    ASSERT_TRUE(next.waitForFinished(20000));
    EXPECT_EQ(next.exitCode(), 0);
}

// Short streams coming and going while every player is tapped, as notification sounds, a
// browser's tabs and short-lived players make them: an application that keeps opening short
// streams, and processes that play for a moment and end, one after another for six seconds. The
// program keeps running and keeps every tap, and quits in order afterwards.
TEST_F(ProgramCrashSafetyTest, AProgramOutlivesShortStreamsComingAndGoingAndKeepsEveryTap)
{
    const QString output = dir.filePath(QStringLiteral("program.log"));
    QProcess& program = startProgram({}, output);
    ASSERT_NO_FATAL_FAILURE(waitUntilTapped());

    clients.push_back(daemon->startClient(
        QStringLiteral(QUILLMERE_TEST_SINE),
        {QStringLiteral("300"), QStringLiteral("0.2"), QStringLiteral("--every"), QStringLiteral("150"),
         QStringLiteral("600"), QStringLiteral("100"), QStringLiteral("application.id=org.example.Chimes"),
         QStringLiteral("application.name=Chimes")}));
    const auto end = Clock::now() + std::chrono::seconds(6);
    int shortLived = 0;
    while (Clock::now() < end && program.state() == QProcess::Running) {
        // A process of its own that plays for 300 ms and ends; the next starts once it has.
        auto blip = daemon->startClient(QStringLiteral("timeout"),
                                        {QStringLiteral("0.3"), QStringLiteral(QUILLMERE_TEST_SINE),
                                         QStringLiteral("800"), QStringLiteral("0.2"),
                                         QStringLiteral("application.name=Blip %1").arg(++shortLived)});
        blip->waitForFinished(5000);
    }
    EXPECT_EQ(program.state(), QProcess::Running) << "the program ended under churn";
    clients.pop_back();
    ASSERT_NO_FATAL_FAILURE(waitUntilTapped());

    program.terminate();
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    expectNothingOfOursLeft();
    // No tap of a lasting application failed to build or was rebuilt and failed, and nothing was
    // logged as an error. (A process that ends in the moment between being listed and being
    // tapped may fail its tap; that is not the program's fault.)
    QFile log(output);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray printed = log.readAll();
    std::printf("%s", printed.constData());
    EXPECT_FALSE(printed.contains("Tap refresh failed"));
    EXPECT_FALSE(printed.contains("error"));
    for (const char* lasting : {"Player", "Radio", "Podcast", "Game", "Chimes"})
        EXPECT_FALSE(printed.contains(QByteArray("Tap failed for ") + lasting)) << lasting;
}

} // namespace
} // namespace pwtest
