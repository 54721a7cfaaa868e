// SPDX-License-Identifier: GPL-3.0-or-later
// The program under a real X server with a real system-tray host, used as a user would: the
// welcome page on first launch, Start, two clicks on the tray icon, a right click on it while the
// panel is open, the settings window. Each step
// waits for windows to appear or disappear (polling up to a deadline) and saves a screenshot under
// the build tree; it checks windows, not pixels.

#include "TrayProgramFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace e2e;

using TrayEndToEndTest = TrayProgramFixture;

TEST_F(TrayEndToEndTest, FirstLaunchStartTrayClicksAndSettings)
{
    launch();
    ASSERT_TRUE(waitUntil([] { return findWindow(isTrayIcon) && findWindow(isWelcome); }))
        << "the welcome page did not open on first launch";
    screenshot(QStringLiteral("1-welcome"));
    const QRect trayIcon = findWindow(isTrayIcon)->geometry;
    const QRect welcome = findWindow(isWelcome)->geometry;

    // Start sits across the bottom of the page.
    click(QPoint(welcome.center().x(), welcome.bottom() - 28));
    ASSERT_TRUE(waitUntil([] { return !findWindow(isWelcome) && findWindow(isPanel); }))
        << "Start did not turn the popup into the panel";
    screenshot(QStringLiteral("2-panel-after-start"));

    click(trayIcon.center());
    ASSERT_TRUE(waitUntil([] { return !findWindow(isPanel); }))
        << "a click on the tray icon did not close the popup";
    // The click must not reopen it either: watch for the popup coming back for a while.
    EXPECT_FALSE(waitUntil([] { return findWindow(isPanel).has_value(); }, 800))
        << "the closing click reopened the popup";
    screenshot(QStringLiteral("3-closed"));

    click(trayIcon.center());
    ASSERT_TRUE(waitUntil([] { return findWindow(isPanel).has_value(); }))
        << "a second click did not open the panel";
    screenshot(QStringLiteral("4-panel"));
    const QRect panel = findWindow(isPanel)->geometry;

    // A right click on the icon while the panel is open opens the icon's menu (the panel closes).
    const auto isMenu = [](const QRect& r) { return !isTrayIcon(r) && r.width() < 300 && r.height() < 200; };
    click(trayIcon.center(), 3);
    EXPECT_TRUE(waitUntil([&] { return findWindow(isMenu).has_value(); }))
        << "a right click on the icon while the panel was open did not open the menu";
    screenshot(QStringLiteral("4b-menu"));
    keys({QStringLiteral("Escape")});
    EXPECT_TRUE(waitUntil([&] { return !findWindow(isMenu); })) << "Escape did not close the menu";
    if (!findWindow(isPanel)) {
        click(trayIcon.center());
        ASSERT_TRUE(waitUntil([] { return findWindow(isPanel).has_value(); }))
            << "the panel did not open again after the menu";
    }

    // The settings link at the right of the panel's header.
    click(QPoint(panel.right() - 55, panel.top() + 24));
    ASSERT_TRUE(waitUntil([] { return findWindow(isSettings).has_value(); }))
        << "the settings window did not open";
    screenshot(QStringLiteral("5-settings"));
}

} // namespace
