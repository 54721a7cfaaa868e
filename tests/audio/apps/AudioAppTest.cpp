// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/apps/AudioApp.h"
#include "platform/sim/SimulatedWorkspace.h"

#include <gtest/gtest.h>

namespace {

// One lookup: a label for the failure trace, the bundle id and pid asked about, and the icon
// expected.
struct IconCase {
    const char* what;
    std::optional<QString> bundleID;
    std::int32_t pid;
    AppIcon expected;
};

// The installed side: Browser has an icon, Plain has none. The running side: Player (pid 100) has
// its own icon, Browser (pid 101) has none, and pid 102 has no bundle.
TEST(AudioAppTest, IconComesFromTheInstalledApplicationThenTheRunningOne)
{
    sim::SimulatedWorkspace ws;
    ws.addInstalledApp({"org.example.Browser", "/apps/browser.desktop", "Browser", "browser"});
    ws.addInstalledApp({"org.example.Plain", "/apps/plain.desktop", "Plain", ""});
    ws.addRunningApp({100, QString("org.example.Player"), QString("Player"), "player-running"});
    ws.addRunningApp({101, QString("org.example.Browser"), QString("Browser"), ""});
    ws.addRunningApp({102, std::nullopt, QString("Bare"), ""});

    // The cases pin the order of lookup: the installed application's icon by id, with a ".helper"
    // id going to its parent, then the running application at the pid, then the installed icon of
    // that running application's bundle. An empty icon results when none applies; Plain at pid
    // 100, for example, gets "player-running".
    const IconCase cases[] = {
        {"installed application", QString("org.example.Browser"), 100, AppIcon::themeName("browser")},
        {"helper of an installed application", QString("org.example.Browser.helper.GPU"), 100,
         AppIcon::themeName("browser")},
        {"installed without an icon falls to the running one", QString("org.example.Plain"), 100,
         AppIcon::themeName("player-running")},
        {"not installed: the running application's icon", QString("org.example.Player"), 100,
         AppIcon::themeName("player-running")},
        {"running without an icon: its bundle's icon", std::nullopt, 101, AppIcon::themeName("browser")},
        {"running without icon or bundle", std::nullopt, 102, AppIcon{}},
        {"nothing known", QString("org.example.Unknown"), 999, AppIcon{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AudioApp::icon(c.bundleID, c.pid, ws), c.expected);
    }
}

TEST(AudioAppTest, CreationLooksUpTheIconAndMergeKeepsIdentity)
{
    sim::SimulatedWorkspace ws;
    ws.addInstalledApp({"org.example.Player", "/apps/player.desktop", "Player", "player"});

    // The constructor looks the icon up in the workspace, so the installed "player" icon is there
    // at once, both from the getter and through the Qt property.
    AudioApp app("org.example.Player", QString("org.example.Player"), 501, {11, 12}, "Player", true, ws);
    EXPECT_EQ(app.icon(), AppIcon::themeName("player"));
    EXPECT_EQ(app.property("icon").value<AppIcon>(), AppIcon::themeName("player"));

    int iconChanges = 0;
    QObject::connect(&app, &AudioApp::iconChanged, [&] { ++iconChanges; });
    // Merge takes the new process ids, name and running flag. The pid given, 777, is not taken:
    // pid, id, bundle id and icon stay as they were, and iconChanged is never emitted.
    app.merge({13}, "Player Renamed", false, 777);
    EXPECT_EQ(app.processObjectIDs(), (std::vector<coreaudio::AudioObjectID>{13}));
    EXPECT_EQ(app.name(), "Player Renamed");
    EXPECT_FALSE(app.isRunningOutput());
    EXPECT_EQ(app.pid(), 501);
    EXPECT_EQ(app.id(), "org.example.Player");
    EXPECT_EQ(app.bundleID(), QString("org.example.Player"));
    EXPECT_EQ(app.icon(), AppIcon::themeName("player"));
    EXPECT_EQ(iconChanges, 0);
}

} // namespace
