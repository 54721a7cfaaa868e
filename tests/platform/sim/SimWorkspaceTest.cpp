// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sim/SimulatedWorkspace.h"

#include <gtest/gtest.h>

namespace {

// The scenario behind every check: one installed app; two running instances of its bundle id, one
// with a name and icon and one with neither; and pid 600 with no bundle id. Of the two processes,
// only 600 has an executable.
sim::Scenario workspaceScenario()
{
    sim::Scenario s;
    s.installedApps = {
        {"org.example.Player", "/apps/org.example.Player.desktop", "Player", "multimedia-player"}};
    // Each running entry reads as pid, bundle id, localized name and icon name. An empty icon name
    // is how 502 ends up with a null icon.
    s.runningApps = {{501, QString("org.example.Player"), QString("Player"), "multimedia-player"},
                     {502, QString("org.example.Player"), std::nullopt, ""},
                     {600, std::nullopt, QString("tool"), ""}};
    sim::ProcessSpec tool;
    tool.pid = 600;
    tool.executable = "/usr/bin/tool";
    // 601 gets only a pid and no running-app entry, so both runningApplication(601) and
    // executablePath(601) come back empty.
    sim::ProcessSpec noPath;
    noPath.pid = 601;
    s.processes = {tool, noPath};
    return s;
}

TEST(SimWorkspace, AnswersFromTheScenario)
{
    sim::SimulatedWorkspace ws(workspaceScenario());
    EXPECT_EQ(ws.urlForApplication("org.example.Player"), QString("/apps/org.example.Player.desktop"));
    EXPECT_FALSE(ws.urlForApplication("org.example.Missing"));
    EXPECT_EQ(ws.displayNameAtPath("/apps/org.example.Player.desktop"), "Player");
    // A path not among the installed apps still gets a name: the file's base name without
    // ".desktop".
    EXPECT_EQ(ws.displayNameAtPath("/apps/org.example.Other.desktop"), "org.example.Other");
    EXPECT_EQ(ws.iconForFile("/apps/org.example.Player.desktop"), AppIcon::themeName("multimedia-player"));
    EXPECT_TRUE(ws.iconForFile("/elsewhere").isNull());

    const auto players = ws.runningApplications("org.example.Player");
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].localizedName, QString("Player"));
    // bundlePath is filled in from the installed app whose bundle id matches the running one.
    EXPECT_EQ(players[0].bundlePath, QString("/apps/org.example.Player.desktop"));
    EXPECT_FALSE(players[1].localizedName);
    EXPECT_TRUE(players[1].icon.isNull());
    EXPECT_EQ(ws.runningApplication(600)->localizedName, QString("tool"));
    EXPECT_FALSE(ws.runningApplication(601));

    EXPECT_EQ(ws.executablePath(600), QString("/usr/bin/tool"));
    EXPECT_FALSE(ws.executablePath(601)) << "a process without an executable has no readable path";
    // The simulated workspace only records the URL, so openedURLs() grows by one.
    EXPECT_TRUE(ws.openURL(QUrl("settings://sound")));
    EXPECT_EQ(ws.openedURLs().size(), 1u);
}

} // namespace
