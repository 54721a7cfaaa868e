// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/fixtures/SimulatedHardwareFixture.h"

#include "audio/apps/AudioProcessCatalog.h"
#include "platform/sim/SimulatedWorkspace.h"

using namespace coreaudio;

namespace {

class AudioProcessCatalogTest : public SimulatedHardwareFixture {
protected:
    AudioObjectID addProcess(std::int32_t pid, std::optional<QString> bundleID, bool running)
    {
        sim::ProcessSpec spec;
        spec.pid = pid;
        spec.bundleID = std::move(bundleID);
        spec.running = running;
        spec.signal.type = sim::SignalSpec::Type::Sine;
        return hardware->addProcess(spec);
    }
};

TEST_F(AudioProcessCatalogTest, EntriesKeepReadableProcessesInSystemOrder)
{
    const AudioObjectID player = addProcess(501, QString("org.example.Player"), true);
    const AudioObjectID tool = addProcess(502, std::nullopt, false);
    const AudioObjectID blank = addProcess(503, QString("org.example.Blank"), true);
    hardware->overrideProperty(blank, address(kAudioProcessPropertyBundleID),
                               QByteArray(sizeof(void*), '\0'));
    const AudioObjectID zeroPID = addProcess(504, QString("org.example.Zero"), true);
    hardware->overrideProperty(zeroPID, address(kAudioProcessPropertyPID), bytesOf(SInt32(0)));
    const AudioObjectID negativePID = addProcess(505, QString("org.example.Negative"), true);
    hardware->overrideProperty(negativePID, address(kAudioProcessPropertyPID), bytesOf(SInt32(-5)));
    const AudioObjectID failedPID = addProcess(506, QString("org.example.Failed"), true);
    hardware->overrideProperty(failedPID, address(kAudioProcessPropertyPID), bytesOf(SInt32(506)),
                               kAudioHardwareBadObjectError);
    const AudioObjectID shortPID = addProcess(507, QString("org.example.Short"), true);
    hardware->overrideProperty(shortPID, address(kAudioProcessPropertyPID), QByteArray(2, '\x01'));
    const AudioObjectID oddRunning = addProcess(508, QString("org.example.Odd"), true);
    hardware->overrideProperty(oddRunning, address(kAudioProcessPropertyIsRunningOutput), bytesOf(UInt32(2)));
    const AudioObjectID noRunning = addProcess(509, QString("org.example.Quiet"), true);
    hardware->removeProperty(noRunning, address(kAudioProcessPropertyIsRunningOutput));

    using Entry = AudioProcessCatalog::Entry;
    EXPECT_EQ(AudioProcessCatalog::entries(),
              (std::vector<Entry>{
                  {501, QString("org.example.Player"), player, true, std::nullopt},
                  {502, std::nullopt, tool, false, std::nullopt},
                  {503, std::nullopt, blank, true, std::nullopt},
                  {508, QString("org.example.Odd"), oddRunning, false, std::nullopt},
                  {509, QString("org.example.Quiet"), noRunning, false, std::nullopt},
              }));
}

TEST_F(AudioProcessCatalogTest, EmptyBundleIDMeansNone)
{
    addProcess(601, QString(""), true);
    const auto entries = AudioProcessCatalog::entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].bundleID, std::nullopt);
}

TEST_F(AudioProcessCatalogTest, NoProcessListMeansNoEntries)
{
    addProcess(501, QString("org.example.Player"), true);
    hardware->overrideProperty(kAudioObjectSystemObject, address(kAudioHardwarePropertyProcessObjectList),
                               QByteArray(3, '\x01'));
    EXPECT_TRUE(AudioProcessCatalog::entries().empty());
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

struct NamingCase {
    const char* what;
    std::int32_t pid;
    std::optional<QString> bundleID;
    QString expected;
};

TEST(AudioProcessCatalogNamingTest, DisplayNameTakesTheFirstRuleThatGivesAName)
{
    const sim::SimulatedWorkspace ws = namingWorkspace();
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
    EXPECT_EQ(AudioProcessCatalog::parentBundleID("org.example.Browser.helper.Renderer", ws),
              QString("org.example.Browser"));
    EXPECT_EQ(AudioProcessCatalog::parentBundleID("org.example.Browser.helperish", ws),
              QString("org.example.Browser"));
    EXPECT_EQ(AudioProcessCatalog::parentBundleID("org.example.Gone.helper", ws), std::nullopt);
    EXPECT_EQ(AudioProcessCatalog::parentBundleID(".helper.Renderer", ws), std::nullopt);
    EXPECT_EQ(AudioProcessCatalog::parentBundleID("org.example.Browser", ws), std::nullopt);
}

} // namespace
