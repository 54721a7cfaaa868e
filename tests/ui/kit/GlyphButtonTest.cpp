// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/GlyphButton.h"

#include "KitWidgetTesting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/SettingsGlyphLink.h"

#include <gtest/gtest.h>

namespace {

const QString glyph = QStringLiteral("speaker.fill");

// Inside the rounded background but clear of the glyph.
const QPoint backgroundPoint(3, 10);
// The middle of the glyph area of an 11-point button.
const QRect glyphArea(6, 5, 11, 11);

TEST(GlyphButton, TheFrameIsTwelveWiderAndTenTallerThanTheGlyph)
{
    EXPECT_EQ(GlyphButton(glyph, 11, false, {}, {}, {}).size(), QSize(23, 21));
    EXPECT_EQ(GlyphButton(glyph, 14, false, {}, {}, {}).size(), QSize(26, 24));
}

struct LookCase {
    const char* name;
    bool active;
    std::optional<QColor> activeColor;
    bool hovered;
    QColor glyph;
    QColor background;
};

TEST(GlyphButton, LooksByStateAndHover)
{
    const Palette& p = Palette::dark();
    const QColor red(230, 40, 40);
    const LookCase cases[] = {
        {"rest", false, {}, false, p.textSecondary, QColor(0, 0, 0, 0)},
        {"hovered", false, {}, true, p.textPrimary, p.surfaceHover},
        {"active", true, {}, false, p.accent, Palette::withOpacity(p.accent, 0.14)},
        {"active hovered", true, {}, true, p.accent, Palette::withOpacity(p.accent, 0.14)},
        {"active in red", true, red, true, red, Palette::withOpacity(red, 0.14)},
    };
    for (const LookCase& c : cases) {
        GlyphButton button(glyph, 11, c.active, c.activeColor, {}, {});
        if (c.hovered)
            kittest::enter(button, {10, 10});
        const QImage image = kittest::render(button);
        EXPECT_TRUE(kittest::near(image.pixelColor(backgroundPoint), c.background, 8))
            << c.name << " " << image.pixelColor(backgroundPoint).name(QColor::HexArgb).toStdString();
        EXPECT_TRUE(kittest::containsColour(image, glyphArea, c.glyph)) << c.name;
    }
}

TEST(GlyphButton, LeavingEndsTheHoverLook)
{
    GlyphButton button(glyph, 11, false, {}, {}, {});
    kittest::enter(button, {10, 10});
    EXPECT_TRUE(button.isHovering());
    kittest::leave(button);
    EXPECT_FALSE(button.isHovering());
    EXPECT_EQ(kittest::render(button).pixelColor(backgroundPoint).alpha(), 0);
}

TEST(GlyphButton, ClickCallsTheActionAndHelpIsTheTooltip)
{
    int clicks = 0;
    GlyphButton plain(glyph, 11, false, {}, {}, [&clicks] { ++clicks; });
    kittest::click(plain, {10, 10});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(plain.toolTip().isEmpty());

    GlyphButton helped(glyph, 11, false, {}, QStringLiteral("Mute"), {});
    EXPECT_EQ(helped.toolTip(), QStringLiteral("Mute"));
}

} // namespace
