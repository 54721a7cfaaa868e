// SPDX-License-Identifier: GPL-3.0-or-later
// The application list: grouping, the listing rules, the order, the taps that follow the list,
// and the engine's start and stop.
#include "audio/fixtures/EngineFixture.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QTimer>

namespace {

// Adds simulated processes and installed applications, then reads the engine's list back as ids in
// the order the engine keeps them.
class AudioEngineAppsTest : public EngineFixture {
protected:
    // A running process plays a 300 Hz sine at amplitude 0.1 and a stopped one plays silence.
    // `bundleID` can be absent or empty, and both are tested separately.
    coreaudio::AudioObjectID addProcess(std::int32_t pid, std::optional<QString> bundleID, bool running,
                                        QString executable = {})
    {
        sim::ProcessSpec process;
        process.pid = pid;
        process.bundleID = std::move(bundleID);
        process.executable = std::move(executable);
        process.running = running;
        process.signal = {running ? sim::SignalSpec::Type::Sine : sim::SignalSpec::Type::Silence, 300.0,
                          0.1f};
        return hardware->addProcess(process);
    }

    void install(const QString& bundleID, const QString& name)
    {
        // Registers an installed application whose desktop-entry path is derived from the bundle
        // id.
        workspace->addInstalledApp({bundleID, "/usr/share/applications/" + bundleID + ".desktop", name, {}});
    }

    QStringList listedIDs() const
    {
        QStringList ids;
        for (const auto& app : engine->apps())
            ids.append(app->id());
        return ids;
    }
};

// Three processes sharing a bundle become one application. Their object ids keep the order they
// were added in, the pid is the first process's (701) although only 702 runs, and the application
// counts as playing.
TEST_F(AudioEngineAppsTest, ProcessesOfOneBundleFormOneApplication)
{
    const auto first = addProcess(701, QStringLiteral("org.example.Browser"), false);
    const auto second = addProcess(702, QStringLiteral("org.example.Browser"), true);
    const auto third = addProcess(703, QStringLiteral("org.example.Browser"), false);
    // Processes with no bundle id, or an empty one, are each listed by pid as "pid:<n>".
    addProcess(801, std::nullopt, true, QStringLiteral("/opt/tools/mixer"));
    addProcess(802, QString(), true, QStringLiteral("/opt/tools/other"));
    install(QStringLiteral("org.example.Browser"), QStringLiteral("Browser"));
    AudioEngine& e = startEngine();

    const auto browser = std::find_if(e.apps().begin(), e.apps().end(),
                                      [](const auto& a) { return a->id() == "org.example.Browser"; });
    ASSERT_NE(browser, e.apps().end());
    EXPECT_EQ((*browser)->processObjectIDs(), (std::vector<coreaudio::AudioObjectID>{first, second, third}));
    EXPECT_EQ((*browser)->pid(), 701);
    EXPECT_TRUE((*browser)->isRunningOutput());
    EXPECT_TRUE(listedIDs().contains("pid:801"));
    EXPECT_TRUE(listedIDs().contains("pid:802"));
    EXPECT_EQ(e.playingApps().size(), 4);
}

TEST_F(AudioEngineAppsTest, ListingRules)
{
    struct Case {
        const char* bundleID;
        bool running;
        bool listed;
    };
    const QByteArray flatEQ = R"("eq":{"gains":[%1,0,0,0,0,0,0,0,0,0],"preampDB":0,"isEnabled":true})";
    // Builds one application's stored JSON from its volume, band-0 gain and flag fields, with
    // boost 1, unmuted and a flat EQ otherwise.
    auto state = [&](const char* volume, const char* band0, const char* flags) {
        return QByteArray(R"({"volume":)") + volume + R"(,"boost":1,"isMuted":false,)" +
               QString::fromLatin1(flatEQ).arg(QString::fromLatin1(band0)).toLatin1() + "," + flags + "}";
    };
    const QByteArray plain = R"("isPinned":false,"isIgnored":false)";
    // A stored state lists a stopped application when the volume is 0.99, it is pinned, or it has
    // a route list, even an empty one. A 0.005 band gain does not list it. Ignored stays hidden
    // even when running and pinned. The last two ids are never listed, though running.
    const std::vector<std::pair<Case, QByteArray>> cases = {
        {{"org.example.Silent", false, false}, {}},
        {{"org.example.Quieter", false, true}, state("0.99", "0", plain)},
        {{"org.example.Tiny", false, false}, state("1", "0.005", plain)},
        {{"org.example.Pinned", false, true}, state("1", "0", R"("isPinned":true,"isIgnored":false)")},
        {{"org.example.Routed", false, true}, state("1", "0", plain + R"(,"routeDeviceUIDs":[])")},
        {{"org.example.Ignored", true, false}, state("0.5", "0", R"("isPinned":true,"isIgnored":true)")},
        {{"org.example.Plays", true, true}, {}},
        {{"com.apple.controlcenter", true, false}, {}},
        {{"org.quillmere.Quillmere", true, false}, {}},
    };
    QByteArray stored = "{";
    std::int32_t pid = 900;
    for (const auto& [c, json] : cases) {
        addProcess(++pid, QString::fromLatin1(c.bundleID), c.running);
        install(QString::fromLatin1(c.bundleID), QStringLiteral("App %1").arg(pid));
        // Entries are joined into one object keyed by bundle id, with a comma before every entry
        // after the first.
        if (!json.isEmpty())
            stored += (stored.size() > 1 ? "," : "") + QByteArray("\"") + c.bundleID + "\":" + json;
    }
    stored += "}";
    // The assembled text is checked to decode before it is stored, so a malformed case fails here
    // and not as a wrong listing.
    ASSERT_TRUE(AppAudioState::decode(stored)) << stored.toStdString();
    defaults->setValue(AudioEngine::storageKey, stored);

    // An application whose display name is empty: a helper whose parent is installed without one.
    install(QStringLiteral("org.example.Nameless"), QString());
    addProcess(990, QStringLiteral("org.example.Nameless.helper.Audio"), true);

    startEngine();
    for (const auto& [c, json] : cases) {
        SCOPED_TRACE(c.bundleID);
        EXPECT_EQ(listedIDs().contains(QString::fromLatin1(c.bundleID)), c.listed);
        // A controller exists only for applications that are both listed and running.
        EXPECT_EQ(engine->controllers().count(QString::fromLatin1(c.bundleID)) == 1, c.listed && c.running);
    }
    EXPECT_FALSE(listedIDs().contains("org.example.Nameless.helper.Audio"));
}

TEST_F(AudioEngineAppsTest, OrderIsPinnedThenPlayingThenByName)
{
    // Process 501 is stopped so that it starts out silent.
    hardware->setProcessRunning(501, false);
    for (const auto& [pid, name, running] :
         {std::tuple{701, "app 10", true}, std::tuple{702, "App 2", true}, std::tuple{703, "Zebra", true}}) {
        const QString id = QStringLiteral("org.example.%1").arg(pid);
        addProcess(pid, id, running);
        install(id, QString::fromLatin1(name));
    }
    AudioEngine& e = startEngine();
    e.setPinned(true, chat);   // silent, pinned: first
    e.setVolume(0.5f, player); // silent, pinned by the volume
    e.refreshApps();
    // After the pinned entries, "App 2" comes before "app 10" and then "Zebra". The names are
    // compared without regard to case, and numbers by value, since 2 < 10.
    EXPECT_EQ(listedIDs(), (QStringList{"org.example.Chat", "org.example.Player", "org.example.702",
                                        "org.example.701", "org.example.703"}));

    e.setPinned(false, player); // silent, unpinned but touched: last of all
    EXPECT_EQ(listedIDs().last(), "org.example.Player");
}

TEST_F(AudioEngineAppsTest, TapsFollowTheList)
{
    AudioEngine& e = startEngine();
    const auto app = e.apps().first();
    // The UUID is recorded so that later refreshes can show whether the tap was kept or rebuilt.
    const QUuid firstTap = tapOf(player)->tapUUID();

    // Same processes: same object, same tap.
    e.refreshApps();
    EXPECT_EQ(e.apps().first(), app);
    EXPECT_EQ(tapOf(player)->tapUUID(), firstTap);

    // A further process joins: the tap is rebuilt over both, under a new UUID.
    const auto helper = addProcess(502 + 100, QString::fromLatin1(player), false);
    e.refreshApps();
    EXPECT_EQ(e.apps().first(), app);
    ASSERT_TRUE(tapOf(player)->isActive());
    EXPECT_NE(tapOf(player)->tapUUID(), firstTap);
    ASSERT_EQ(hardware->taps().size(), 1u);
    EXPECT_EQ(hardware->taps().front().processes.size(), 2u);
    EXPECT_EQ(hardware->taps().front().processes.back(), helper);

    // Stops playing but untouched: leaves the list and loses its tap in the same pass.
    hardware->setProcessRunning(501, false);
    e.refreshApps();
    EXPECT_TRUE(e.apps().isEmpty());
    EXPECT_TRUE(e.controllers().empty());
    // Removing the application from the list also removes its tap, its aggregate device and its
    // controller in the same pass.
    EXPECT_TRUE(nothingLeftInBackend());

    // Back again: a new object.
    hardware->setProcessRunning(501, true);
    e.refreshApps();
    ASSERT_EQ(e.apps().size(), 1);
    EXPECT_NE(e.apps().first(), app);
}

TEST_F(AudioEngineAppsTest, FailedRebuildIsLoggedAndTheApplicationStaysListed)
{
    AudioEngine& e = startEngine();
    const auto app = e.apps().first();
    // Aggregate creation fails with status -66, and that status appears in the logged message.
    hardware->failCall(sim::Call::CreateAggregateDevice, -66);
    addProcess(601, QString::fromLatin1(player), false);
    LogCapture log;
    e.refreshApps();
    EXPECT_EQ(log.count(QStringLiteral("quillmere.engine: Tap refresh failed for Player: Could not create "
                                       "the aggregate device (OSStatus -66).")),
              1);
    ASSERT_EQ(e.apps().size(), 1);
    EXPECT_EQ(e.apps().first(), app);
    // The application object is kept and already includes the new process, although no tap exists
    // for it now.
    EXPECT_EQ(app->processObjectIDs().size(), 2u);
    EXPECT_TRUE(nothingLeftInBackend());
}

// Starting with tap creation failing, an observer calls refreshApps again while the first pass is
// still reporting errors.
TEST_F(AudioEngineAppsTest, ObserverThatListsAgainWhenATapFailsLeavesThePassWhole)
{
    addProcess(701, QStringLiteral("org.example.Other"), true);
    install(QStringLiteral("org.example.Other"), QStringLiteral("Other"));
    hardware->failCall(sim::Call::CreateProcessTap, -1);
    LogCapture log;
    AudioEngine& e = makeEngine();
    int notifications = 0;
    QObject::connect(&e, &AudioEngine::lastErrorMessageChanged, [&] {
        // Only the first notification calls refreshApps again, which stops the observer from
        // recursing without end.
        if (notifications++ == 0)
            e.refreshApps();
    });
    e.start();
    // Each of the two failing applications is logged exactly once, and both stay listed in name
    // order.
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(
        log.count(QStringLiteral("Tap failed for Other: Could not create the audio tap (OSStatus -1).")), 1);
    EXPECT_EQ(
        log.count(QStringLiteral("Tap failed for Player: Could not create the audio tap (OSStatus -1).")), 1);
    EXPECT_EQ(listedIDs(), (QStringList{"org.example.Other", "org.example.Player"}));
}

TEST_F(AudioEngineAppsTest, AnApplicationTheWorkspaceLearnsOfIsNamedAnewInOnePassAtOnce)
{
    // Listed before the workspace knew it (its entries still being read): named by the last part
    // of its id.
    addProcess(701, QStringLiteral("org.example.Late"), true);
    AudioEngine& e = startEngine();
    auto nameOfLate = [&] {
        for (const auto& app : e.apps()) {
            if (app->id() == QLatin1String("org.example.Late"))
                return app->name();
        }
        return QString();
    };
    // Before the workspace knows the application, it is named after the last dot-separated part of
    // its id.
    ASSERT_EQ(nameOfLate(), QStringLiteral("Late"));
    QStringList published;
    // The name is captured at every list change, so the published list shows which name each
    // change carried.
    QObject::connect(&e, &AudioEngine::appsChanged, [&] { published.append(nameOfLate()); });

    // No poll runs here: the workspace's word alone renames it.
    install(QStringLiteral("org.example.Late"), QStringLiteral("Late Night Radio"));
    EXPECT_EQ(published, QStringList{QStringLiteral("Late Night Radio")});

    // A stopped engine leaves its list alone.
    e.stop();
    install(QStringLiteral("org.example.Late"), QStringLiteral("Renamed Again"));
    EXPECT_EQ(published, QStringList{QStringLiteral("Late Night Radio")});
}

// A process that names only its program is its application's once the workspace knows which
// installed application starts that program, in the one pass the workspace's word starts.
TEST_F(AudioEngineAppsTest, AProcessKnownByItsProgramIsFoundAnewWhenTheWorkspaceLearnsWhoStartsIt)
{
    // A process known only by its executable path is listed by pid until the workspace maps that
    // program's file name to an installed application.
    addProcess(701, std::nullopt, true, QStringLiteral("/usr/bin/chime-player"));
    AudioEngine& e = startEngine();
    ASSERT_TRUE(listedIDs().contains("pid:701"));

    // No poll runs here: the workspace's word alone finds it.
    install(QStringLiteral("org.example.Chime"), QStringLiteral("Chime"));
    workspace->addProgram(QStringLiteral("chime-player"), QStringLiteral("org.example.Chime"));
    // The pid entry leaves the list in the same pass in which the process joins the named
    // application.
    EXPECT_FALSE(listedIDs().contains("pid:701"));
    const auto chime = std::find_if(e.apps().begin(), e.apps().end(),
                                    [](const auto& a) { return a->id() == "org.example.Chime"; });
    ASSERT_NE(chime, e.apps().end());
    EXPECT_EQ((*chime)->name(), QStringLiteral("Chime"));
    EXPECT_EQ((*chime)->pid(), 701);
}

TEST_F(AudioEngineAppsTest, StartOnceStopKeepsTheListAndEndsEverythingElse)
{
    AudioEngine& e = makeEngine();
    int readyNotifications = 0;
    QObject::connect(&e, &AudioEngine::isReadyChanged, [&] { ++readyNotifications; });
    EXPECT_FALSE(e.isPolling());
    e.start();
    // A second start is ignored: readiness is announced once and two hardware listeners are
    // installed.
    e.start();
    EXPECT_EQ(readyNotifications, 1);
    EXPECT_TRUE(e.isReady());
    EXPECT_TRUE(e.isPolling());
    EXPECT_EQ(hardware->listenerCount(), 2);
    const auto* meter = e.findChild<QTimer*>(QStringLiteral("meterTask"));
    const auto* poll = e.findChild<QTimer*>(QStringLiteral("pollTask"));
    ASSERT_TRUE(meter && poll);
    EXPECT_EQ(meter->interval(), 50);
    EXPECT_EQ(poll->interval(), 1500);
    // The meter timer is single-shot at 50 ms and already running. The poll timer runs every 1500
    // ms.
    EXPECT_TRUE(meter->isSingleShot() && meter->isActive());

    e.stop();
    EXPECT_FALSE(e.isPolling());
    EXPECT_TRUE(e.controllers().empty());
    EXPECT_TRUE(nothingLeftInBackend());
    EXPECT_EQ(hardware->listenerCount(), 0);
    // Stopping keeps the application list and the ready state but removes listeners, controllers
    // and every backend object.
    EXPECT_EQ(e.apps().size(), 1);
    EXPECT_TRUE(e.isReady());

    e.start();
    // Starting again after a stop leaves the engine idle: no polling and no controllers.
    EXPECT_FALSE(e.isPolling());
    EXPECT_TRUE(e.controllers().empty());
}

// With taps off, volume and route changes and a level poll create no tap, no controller and no
// meter levels, yet the application is still listed.
TEST_F(AudioEngineAppsTest, WithTapsOffNothingIsTapped)
{
    AudioEngine& e = makeEngine();
    e.setTapsEnabled(false);
    e.start();
    e.setVolume(0.5f, player);
    e.setRoute(QStringList{"usb"}, player);
    e.pollLevels();
    EXPECT_EQ(e.apps().size(), 1);
    EXPECT_TRUE(e.controllers().empty());
    EXPECT_TRUE(e.meterLevels().isEmpty());
    EXPECT_EQ(hardware->callCount(sim::Call::CreateProcessTap), 0);
}

TEST_F(AudioEngineAppsTest, MeterLevelsPeakAndSpectrum)
{
    addProcess(701, QStringLiteral("org.example.Other"), true);
    install(QStringLiteral("org.example.Other"), QStringLiteral("Other"));
    AudioEngine& e = startEngine();
    e.setVolume(0.5f, player);
    settle();
    e.pollLevels();
    // The player reads about 0.125 at volume 0.5. Other plays 0.1 at its default volume and reads
    // 0.1. peakLevel is the larger of the two.
    EXPECT_NEAR(e.meterLevels().value(player).left, 0.125f, 0.01f);
    EXPECT_NEAR(e.meterLevels().value("org.example.Other").left, 0.1f, 0.01f);
    EXPECT_NEAR(e.peakLevel(), 0.125f, 0.01f);
    // Read, then decayed by 0.9 for the next tick.
    const float first = e.meterLevels().value(player).right;
    e.pollLevels();
    EXPECT_FLOAT_EQ(e.meterLevels().value(player).right, first * 0.9f);

    // The spectrum is on only for the expanded application: switching moves it from one tap to the
    // other, and nullopt turns it off everywhere.
    e.setExpandedApp(QString::fromLatin1(player));
    EXPECT_TRUE(tapOf(player)->render().spectrumEnabled.load());
    e.setExpandedApp(QStringLiteral("org.example.Other"));
    EXPECT_FALSE(tapOf(player)->render().spectrumEnabled.load());
    EXPECT_TRUE(tapOf("org.example.Other")->render().spectrumEnabled.load());
    settle();
    // A snapshot holds 40 bars, and an unknown id gives an empty one.
    EXPECT_EQ(e.spectrumSnapshot(QStringLiteral("org.example.Other")).size(), 40u);
    EXPECT_TRUE(e.spectrumSnapshot(QStringLiteral("org.example.Nobody")).empty());
    e.setExpandedApp(std::nullopt);
    EXPECT_FALSE(tapOf("org.example.Other")->render().spectrumEnabled.load());

    // A tap built for the open editor's application starts with its spectrum on.
    e.setExpandedApp(QString::fromLatin1(player));
    // Ignoring and then unignoring the player removes its tap and builds a new one.
    e.setIgnored(true, player);
    e.setIgnored(false, player);
    EXPECT_TRUE(tapOf(player)->render().spectrumEnabled.load());
}

} // namespace

namespace {

class AudioEngineTraceTest : public EngineFixture {
protected:
    // The debug log is reset after the base teardown, so tracing configured here does not carry
    // over to later tests.
    void TearDown() override
    {
        EngineFixture::TearDown();
        DebugLog::reset();
    }
};

TEST_F(AudioEngineTraceTest, TraceFollowsTheActivationAndEveryFortiethMeterTick)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("trace.log"));
    DebugLog::configure({.enabled = true, .filePath = path});
    AudioEngine& e = startEngine();
    // Running for 0.1 s at 48000 Hz gives the 4800 frames that the meter lines report.
    settle(0.1);
    // Eighty meter ticks at one trace line every fortieth tick give the two meter lines checked
    // below.
    for (int i = 0; i < 80; ++i)
        e.pollLevels();

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto tap = tapOf(player);
    // The tapped objects are traced as a JSON-like list of "<object id>:pid<pid>" entries.
    const QString objects = QStringLiteral("[\"%1:pid501\"]").arg(hardware->processObjectID(501));
    EXPECT_TRUE(lines.contains(QStringLiteral("[Quillmere] tapping app=Player pid=501 objects=") + objects));
    // Both UIDs are traced as the tap UUID, in upper case and without braces.
    EXPECT_TRUE(lines.contains(QStringLiteral("[Quillmere] tapUID hal=%1 desc=%1")
                                   .arg(tap->tapUUID().toString(QUuid::WithoutBraces).toUpper())));
    EXPECT_TRUE(lines.contains(
        QStringLiteral("[Quillmere] aggregate created %1 outCh=2 inCh=2").arg(tap->aggregateID())));
    EXPECT_TRUE(lines.contains(QStringLiteral("[Quillmere] agg inStreams=[\"48000Hz/2ch\"] outStreams=1")));
    EXPECT_EQ(
        lines
            .filter(QStringLiteral(
                        "[Quillmere] activate OK app=Player tap=%1 agg=%2 rate=48000 outCh=2 inCh=2 tapFmt={")
                        .arg(tap->tapID())
                        .arg(tap->aggregateID()))
            .size(),
        1);
    const QStringList meters = lines.filter(QStringLiteral("[Quillmere] meter "));
    ASSERT_EQ(meters.size(), 2);
    EXPECT_TRUE(meters[0].startsWith(QStringLiteral("[Quillmere] meter org.example.Player peak=")));
    EXPECT_TRUE(meters[0].endsWith(QStringLiteral(" saw=true frames=4800")));
}

} // namespace
