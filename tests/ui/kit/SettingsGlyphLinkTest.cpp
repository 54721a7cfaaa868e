// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/SettingsGlyphLink.h"
#include "KitWidgetTesting.h"
#include "ui/kit/GlyphButton.h"
#include "ui/kit/Palette.h"
#include <gtest/gtest.h>

namespace {

TEST(SettingsGlyphLink, OpensTheSettingsWindowThroughTheShellsHookAndBringsItForward)
{
    // With an argument of 13 the link is 25 by 23 points. The click before any hook is installed
    // must do nothing.
    SettingsGlyphLink link(13);
    EXPECT_EQ(link.size(), QSize(25, 23));
    kittest::click(link, {10, 10}); // no hook yet: nothing happens

    QWidget settingsWindow;
    int opened = 0;
    // The hook is static, shared by every link. It is reset to empty afterwards so that no later
    // test sees a hook whose lambda refers to this stack frame.
    SettingsGlyphLink::setOpenSettings([&] {
        ++opened;
        settingsWindow.show();
        return &settingsWindow;
    });
    kittest::click(link, {10, 10});
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(settingsWindow.isVisible());
    SettingsGlyphLink::setOpenSettings({});

    // On hover the glyph is drawn in textPrimary inside the 13-point square at (6, 5).
    kittest::enter(link, {10, 10});
    EXPECT_TRUE(
        kittest::containsColour(kittest::render(link), QRect(6, 5, 13, 13), Palette::dark().textPrimary));
}

} // namespace
