// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/fixtures/SimulatedHardwareFixture.h"

#include "audio/apps/AudioProcessCatalog.h"
#include "platform/sim/SimulatedWorkspace.h"

using namespace coreaudio;

namespace {

// Every process added here plays a sine. The return value is the object id the simulated system
// gives it.
class AudioProcessCatalogTest : public SimulatedHardwareFixture {
protected:
    AudioObjectID addProcess(std::int32_t pid, std::optional<QString> bundleID, bool running,
                             QString executable = {})
    {
        sim::ProcessSpec spec;
        spec.pid = pid;
        spec.bundleID = std::move(bundleID);
        spec.executable = std::move(executable);
        spec.running = running;
        spec.signal.type = sim::SignalSpec::Type::Sine;
        return hardware->addProcess(spec);
    }
};

// The cases below spoil one property each; entries() must drop a process whose pid is unusable and
// keep the rest in the order they were added.
TEST_F(AudioProcessCatalogTest, EntriesKeepReadableProcessesInSystemOrder)
{
    const AudioObjectID player = addProcess(501, QString("org.example.Player"), true);
    const AudioObjectID tool = addProcess(502, std::nullopt, false);
    const AudioObjectID blank = addProcess(503, QString("org.example.Blank"), true);
    // The bundle id property becomes pointer-sized zero bytes; the process stays, with no bundle
    // id.
    hardware->overrideProperty(blank, address(kAudioProcessPropertyBundleID),
                               QByteArray(sizeof(void*), '\0'));
    const AudioObjectID zeroPID = addProcess(504, QString("org.example.Zero"), true);
    // A pid of 0 drops the process.
    hardware->overrideProperty(zeroPID, address(kAudioProcessPropertyPID), bytesOf(SInt32(0)));
    const AudioObjectID negativePID = addProcess(505, QString("org.example.Negative"), true);
    // A negative pid drops the process too.
    hardware->overrideProperty(negativePID, address(kAudioProcessPropertyPID), bytesOf(SInt32(-5)));
    const AudioObjectID failedPID = addProcess(506, QString("org.example.Failed"), true);
    // The bytes are a valid pid, but the read reports an error, which drops the process.
    hardware->overrideProperty(failedPID, address(kAudioProcessPropertyPID), bytesOf(SInt32(506)),
                               kAudioHardwareBadObjectError);
    const AudioObjectID shortPID = addProcess(507, QString("org.example.Short"), true);
    // Two bytes are too short for an SInt32, so the pid is unreadable and the process is dropped.
    hardware->overrideProperty(shortPID, address(kAudioProcessPropertyPID), QByteArray(2, '\x01'));
    const AudioObjectID oddRunning = addProcess(508, QString("org.example.Odd"), true);
    // A running value of 2 is read as not running, as the expected entry below shows.
    hardware->overrideProperty(oddRunning, address(kAudioProcessPropertyIsRunningOutput), bytesOf(UInt32(2)));
    const AudioObjectID noRunning = addProcess(509, QString("org.example.Quiet"), true);
    // Without the running property the process is kept and counted as not running.
    hardware->removeProperty(noRunning, address(kAudioProcessPropertyIsRunningOutput));

    using Entry = AudioProcessCatalog::Entry;
    // Only pid and bundle id are filled; the other three facts stay empty for processes added
    // without an executable.
    auto facts = [](std::int32_t pid, std::optional<QString> bundleID) {
        return ProcessFacts{pid, std::move(bundleID), std::nullopt, std::nullopt, std::nullopt};
    };
    // Five of the nine processes remain, in the order they were added.
    EXPECT_EQ(AudioProcessCatalog::entries(),
              (std::vector<Entry>{
                  {player, true, facts(501, QString("org.example.Player"))},
                  {tool, false, facts(502, std::nullopt)},
                  {blank, true, facts(503, std::nullopt)},
                  {oddRunning, false, facts(508, QString("org.example.Odd"))},
                  {noRunning, false, facts(509, QString("org.example.Quiet"))},
              }));
}

// A process reports its program by its file name; an empty id is none, as a missing one is.
TEST_F(AudioProcessCatalogTest, EntriesCarryWhatEachProcessReportsOfItself)
{
    // The executable path is reduced to its file name, "chime-player", in the fourth fact.
    addProcess(601, std::nullopt, true, QStringLiteral("/usr/bin/chime-player"));
    // An empty bundle id string comes out as no bundle id.
    addProcess(602, QString(""), true);
    const auto entries = AudioProcessCatalog::entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].facts,
              (ProcessFacts{601, std::nullopt, std::nullopt, QString("chime-player"), std::nullopt}));
    EXPECT_EQ(entries[1].facts, (ProcessFacts{602, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

TEST_F(AudioProcessCatalogTest, NoProcessListMeansNoEntries)
{
    addProcess(501, QString("org.example.Player"), true);
    // Three bytes cannot hold even one 4-byte object id, so the list is unreadable and the process
    // added above is not listed.
    hardware->overrideProperty(kAudioObjectSystemObject, address(kAudioHardwarePropertyProcessObjectList),
                               QByteArray(3, '\x01'));
    EXPECT_TRUE(AudioProcessCatalog::entries().empty());
}

// Who a process is, from what it reports and what the workspace knows: the id it gives decides,
// then its sandbox's, then its program (a system service's first, then an installed application's).
TEST(AudioProcessCatalogIdentityTest, AProcessIsTheApplicationItsFirstGivenFactNames)
{
    // wireplumber is also mapped to an installed application, so that the cases show a system
    // service's own identity winning over it.
    sim::SimulatedWorkspace ws;
    ws.addProgram(QStringLiteral("chime-player"), QStringLiteral("org.example.Chime"));
    ws.addProgram(QStringLiteral("wireplumber"), QStringLiteral("org.example.Impostor"));
    const std::optional<QString> none;
    struct Case {
        const char* what;
        ProcessFacts facts;
        std::optional<QString> bundleID;
        bool hidden;
    };
    // Reading down the cases: own id, then sandbox id, then the program. A known sound or speech
    // service is hidden under its fixed id; otherwise the installed application that starts the
    // program applies. The audio stream name never identifies a process. A desktop shell and this
    // program keep their own ids but are hidden.
    const Case cases[] = {
        {"the id it gives",
         {1, QString("org.example.Player"), none, QString("chime-player"), none},
         QString("org.example.Player"),
         false},
        {"its sandbox's id",
         {1, none, QString("org.example.Flat"), none, none},
         QString("org.example.Flat"),
         false},
        {"its own id before its sandbox's",
         {1, QString("org.example.A"), QString("org.example.B"), none, none},
         QString("org.example.A"),
         false},
        {"a sandbox's id before its program",
         {1, none, QString("org.example.B"), QString("chime-player"), none},
         QString("org.example.B"),
         false},
        {"the installed application that starts its program",
         {1, none, none, QString("chime-player"), none},
         QString("org.example.Chime"),
         false},
        {"a program no application starts", {1, none, none, QString("chime-recorder"), none}, none, false},
        {"the name of its audio names no application", {1, none, none, none, QString("Chime")}, none, false},
        {"nothing at all", {1, none, none, none, none}, none, false},
        {"the sound server",
         {1, none, none, QString("pipewire"), none},
         QString("org.pipewire.PipeWire"),
         true},
        {"the sound server's PulseAudio bridge",
         {1, none, none, QString("pipewire-pulse"), none},
         QString("org.pipewire.PipeWire"),
         true},
        {"its session manager, whatever entry starts it",
         {1, none, none, QString("wireplumber"), none},
         QString("org.freedesktop.WirePlumber"),
         true},
        {"the speech service",
         {1, none, none, QString("speech-dispatcher"), none},
         QString("speech-dispatcher"),
         true},
        {"the speech service's output module",
         {1, none, none, QString("sd_espeak-ng"), none},
         QString("speech-dispatcher"),
         true},
        {"a desktop shell",
         {1, QString("org.gnome.Shell"), none, none, none},
         QString("org.gnome.Shell"),
         true},
        {"this program",
         {1, QString("org.quillmere.Quillmere"), none, none, none},
         QString("org.quillmere.Quillmere"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Identity pairs the bundle id with the hidden flag, and both must match.
        EXPECT_EQ(AudioProcessCatalog::identify(c.facts, ws),
                  (AudioProcessCatalog::Identity{c.bundleID, c.hidden}));
    }
}

TEST_F(AudioProcessCatalogTest, GroupsGatherEveryProcessOfAnApplicationUnderItsId)
{
    sim::SimulatedWorkspace ws;
    ws.addProgram(QStringLiteral("chime-player"), QStringLiteral("org.example.Chime"));
    // 702 is known only by its program and 704 by its id, both Chime. 706 reports a bare program
    // name and 705 a program nothing maps to.
    const AudioObjectID player = addProcess(701, QString("org.example.Player"), false);
    const AudioObjectID chime = addProcess(702, std::nullopt, false, QStringLiteral("/usr/bin/chime-player"));
    const AudioObjectID server = addProcess(703, std::nullopt, true, QStringLiteral("/usr/bin/wireplumber"));
    const AudioObjectID again = addProcess(704, QString("org.example.Chime"), true);
    const AudioObjectID bare = addProcess(705, std::nullopt, true, QStringLiteral("/usr/bin/tool"));
    const AudioObjectID spawned = addProcess(706, std::nullopt, false, QStringLiteral("chime-player"));

    AudioProcessCatalog catalog(ws);
    const auto groups = catalog.groups();
    struct Expected {
        const char* id;
        std::int32_t pid;
        std::vector<AudioObjectID> processes;
        bool running;
        bool hidden;
    };
    // Groups come in the order of their first process and take that process's pid. Chime gathers
    // 702, 704 and 706 and counts as running because 704 is. An unidentified process gets a "pid:"
    // id and no bundle id.
    const Expected expected[] = {
        {"org.example.Player", 701, {player}, false, false},
        {"org.example.Chime", 702, {chime, again, spawned}, true, false},
        {"org.freedesktop.WirePlumber", 703, {server}, true, true},
        {"pid:705", 705, {bare}, true, false},
    };
    ASSERT_EQ(groups.size(), std::size(expected));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(groups[i].id, QLatin1String(expected[i].id));
        EXPECT_EQ(groups[i].bundleID,
                  expected[i].id[0] == 'p' ? std::nullopt : std::optional<QString>(expected[i].id));
        EXPECT_EQ(groups[i].pid, expected[i].pid);
        EXPECT_EQ(groups[i].processes, expected[i].processes);
        EXPECT_EQ(groups[i].running, expected[i].running);
        EXPECT_EQ(groups[i].isHidden, expected[i].hidden);
    }
}

// A process is resolved once: the workspace is asked again only about a process it has not seen,
// or after it was told the installed applications changed.
TEST_F(AudioProcessCatalogTest, AProcessIsResolvedOnceUntilTheInstalledApplicationsChange)
{
    sim::SimulatedWorkspace ws;
    addProcess(702, std::nullopt, true, QStringLiteral("/usr/bin/chime-player"));
    AudioProcessCatalog catalog(ws);
    auto ids = [&] {
        QStringList listed;
        for (const auto& group : catalog.groups())
            listed.append(group.id);
        return listed;
    };
    // chime-player maps to nothing yet, so 702 is listed by its pid.
    EXPECT_EQ(ids(), QStringList{"pid:702"});

    ws.addProgram(QStringLiteral("chime-player"), QStringLiteral("org.example.Chime"));
    addProcess(703, std::nullopt, true, QStringLiteral("/usr/bin/chime-player"));
    // 702 keeps its earlier identity from the cache, while the new 703 resolves through the
    // program just added; the two end up in separate groups.
    EXPECT_EQ(ids(), (QStringList{"pid:702", "org.example.Chime"}));

    catalog.forgetIdentities();
    // With the cache cleared, 702 resolves to Chime as well and joins 703's group, so a single id
    // is left.
    EXPECT_EQ(ids(), QStringList{"org.example.Chime"});

    // A process that reports something new is resolved anew.
    hardware->overrideProperty(hardware->processObjectID(703), address(kAudioProcessPropertyPID),
                               bytesOf(SInt32(704)));
    ws.addProgram(QStringLiteral("chime-player"), QStringLiteral("org.example.Renamed"));
    EXPECT_EQ(ids(), (QStringList{"org.example.Chime", "org.example.Renamed"}));
}

// A tap names its application by what a new process of it will report: the application's id,
// and the programs of its processes that give no id; an application without an id names nothing.
TEST_F(AudioProcessCatalogTest, ATapNamesItsApplicationByTheFactsItsProcessesReport)
{
    const AudioObjectID player = addProcess(702, std::nullopt, true, QStringLiteral("/usr/bin/chime-player"));
    const AudioObjectID helper =
        addProcess(703, std::nullopt, true, QStringLiteral("/usr/lib/chime/chime-helper"));
    const AudioObjectID again = addProcess(704, std::nullopt, true, QStringLiteral("/usr/bin/chime-player"));
    const AudioObjectID withID =
        addProcess(705, QString("org.example.Chime"), true, QStringLiteral("chime-gtk"));

    // The four processes are named through their object ids.
    auto description = CATapDescription::stereoMixdownOfProcesses({player, helper, again, withID});
    AudioProcessCatalog::describeApplication(description, QString("org.example.Chime"));
    // The bundle id list holds just the application's id.
    EXPECT_EQ(description.bundleIDs, std::vector<QString>{"org.example.Chime"});
    // Executable names come from the processes that give no id, by file name, with repeats dropped
    // in first-seen order. 704 repeats chime-player, and 705 has an id, so neither adds a name.
    EXPECT_EQ(description.executableNames, (std::vector<QString>{"chime-player", "chime-helper"}));

    // Without an application id both lists are cleared, including names set by the earlier call.
    AudioProcessCatalog::describeApplication(description, std::nullopt);
    EXPECT_TRUE(description.bundleIDs.empty());
    EXPECT_TRUE(description.executableNames.empty());
}

// The workspace every naming case starts from: a browser (installed, running as pid 100), its
// helper's id, an installed but stopped editor, a helper-named process and an uninstalled tool.
// Made from a scenario in the return statement, since a workspace (a QObject) cannot be moved.
sim::SimulatedWorkspace namingWorkspace()
{
    sim::Scenario scenario;
    scenario.installedApps = {
        {"org.example.Browser", "/apps/org.example.Browser.desktop", "Browser Installed", "browser"},
        {"org.example.Editor", "/apps/org.example.Editor.desktop", "Editor Installed", ""},
        {"org.example.Blank", "/apps/org.example.Blank.desktop", "", ""},
    };
    scenario.runningApps = {
        {100, QString("org.example.Browser"), QString("Browser Running"), "browser-running"},
        {200, QString("org.example.Browser.helper.Renderer"), QString("Browser Helper"), ""},
        {201, QString("org.example.Tool"), QString("Tool Running"), ""},
        {202, std::nullopt, QString(""), ""},
    };
    // 301 has no executable path.
    for (const auto& [pid, executable] :
         {std::pair{300, "/usr/lib/daemon/sound-daemon"}, std::pair{302, "/opt/bin/"}}) {
        sim::ProcessSpec process;
        process.pid = pid;
        process.executable = QString::fromLatin1(executable);
        scenario.processes.push_back(process);
    }
    return sim::SimulatedWorkspace(scenario);
}

// One naming case: a label, the pid and bundle id asked about, and the name expected.
struct NamingCase {
    const char* what;
    std::int32_t pid;
    std::optional<QString> bundleID;
    QString expected;
};

TEST(AudioProcessCatalogNamingTest, DisplayNameTakesTheFirstRuleThatGivesAName)
{
    const sim::SimulatedWorkspace ws = namingWorkspace();
    // The cases fix the order: a ".helper" id names its parent, running by pid first, then
    // installed, else the id's last part. After that come the running name at the pid (skipped
    // when empty or containing "Helper"), the installed name for the id, and the id's last
    // non-empty part, or the id itself when it is only dots. The executable's file name follows,
    // and "PID n" comes last. An installed match with an empty name gives "PID n" rather than a
    // part of the id.
    const NamingCase cases[] = {
        {"helper of a running parent", 200, QString("org.example.Browser.helper.Renderer"),
         "Browser Running"},
        {"helper of an installed, stopped parent", 200, QString("org.example.Editor.helper.GPU"),
         "Editor Installed"},
        {"helper of an installed parent with an empty name", 200, QString("org.example.Blank.helper"), ""},
        {"helper of an unknown parent falls to its own id", 200, QString("org.example.Gone.helper.GPU"),
         "GPU"},
        {"'.helper' is case-sensitive", 201, QString("org.example.Editor.Helper.X"), "Tool Running"},
        {"running application's name", 201, QString("org.example.Tool"), "Tool Running"},
        {"running name with Helper is skipped", 200, QString("org.example.Editor"), "Editor Installed"},
        {"installed name", 999, QString("org.example.Editor"), "Editor Installed"},
        {"installed but empty name", 999, QString("org.example.Blank"), "PID 999"},
        {"last part of the id", 999, QString("com.example..Tool"), "Tool"},
        {"id of dots only", 999, QString("..."), "..."},
        {"empty running name", 202, QString("org.example.Other"), "Other"},
        {"executable's file name", 300, std::nullopt, "sound-daemon"},
        {"trailing slash", 302, std::nullopt, "bin"},
        {"unreadable executable", 301, std::nullopt, "PID 301"},
        {"unknown executable", 303, std::nullopt, "PID 303"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AudioProcessCatalog::displayName(c.pid, c.bundleID, ws), c.expected);
    }
}

// The name a process gives its audio (a PipeWire stream's application name) stands where the
// desktop has nothing better: an installed or running application's name still wins.
TEST(AudioProcessCatalogNamingTest, TheAudioNameComesAfterTheDesktopsNamesAndBeforeIdsAndExecutables)
{
    const sim::SimulatedWorkspace ws = namingWorkspace();
    const QString audioName = QStringLiteral("Podcast Player");
    // The audio name slots in after the desktop's names and before the id's last part, the
    // executable and "PID n". The first three cases show the desktop winning; the last three show
    // it replacing the later fallbacks.
    const NamingCase cases[] = {
        {"running application's name wins", 201, QString("org.example.Tool"), "Tool Running"},
        {"installed name wins", 999, QString("org.example.Editor"), "Editor Installed"},
        {"helper of a running parent keeps the parent's", 200, QString("org.example.Browser.helper.Renderer"),
         "Browser Running"},
        {"before the last part of an unknown id", 999, QString("org.study.A"), audioName},
        {"before the executable's file name", 300, std::nullopt, audioName},
        {"before PID", 301, std::nullopt, audioName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AudioProcessCatalog::displayName(c.pid, c.bundleID, ws, audioName), c.expected);
    }
    // An empty one counts as none.
    EXPECT_EQ(AudioProcessCatalog::displayName(300, std::nullopt, ws, QString()),
              QStringLiteral("sound-daemon"));
}

TEST(AudioProcessCatalogNamingTest, ParentNeedsAnInstalledApplicationBeforeHelper)
{
    const sim::SimulatedWorkspace ws = namingWorkspace();
    // The id is cut where ".helper" starts, and the part before it must be an installed
    // application. "helperish" also matches, an unknown or empty parent gives none, and so does an
    // id without ".helper".
    EXPECT_EQ(AudioProcessCatalog::parentBundleID("org.example.Browser.helper.Renderer", ws),
              QString("org.example.Browser"));
    EXPECT_EQ(AudioProcessCatalog::parentBundleID("org.example.Browser.helperish", ws),
              QString("org.example.Browser"));
    EXPECT_EQ(AudioProcessCatalog::parentBundleID("org.example.Gone.helper", ws), std::nullopt);
    EXPECT_EQ(AudioProcessCatalog::parentBundleID(".helper.Renderer", ws), std::nullopt);
    EXPECT_EQ(AudioProcessCatalog::parentBundleID("org.example.Browser", ws), std::nullopt);
}

} // namespace
