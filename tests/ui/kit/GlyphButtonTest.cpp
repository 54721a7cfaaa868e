// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/GlyphButton.h"

#include "KitWidgetTesting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/SettingsGlyphLink.h"
#include "ui/kit/Symbols.h"

#include <gtest/gtest.h>

namespace {

// The symbol that every test draws.
const QString glyph = QStringLiteral("speaker.fill");

// Inside the rounded background but clear of the glyph.
const QPoint backgroundPoint(3, 10);
// The middle of the glyph area of an 11-point button.
const QRect glyphArea(6, 5, 11, 11);

TEST(GlyphButton, TheFrameIsTwelveWiderAndTenTallerThanTheGlyph)
{
    // 11 + 12 = 23 wide and 11 + 10 = 21 tall; a 14-point glyph gives 26 × 24.
    EXPECT_EQ(GlyphButton(glyph, 11, false, &Palette::accent, {}, {}).size(), QSize(23, 21));
    EXPECT_EQ(GlyphButton(glyph, 14, false, &Palette::accent, {}, {}).size(), QSize(26, 24));
}

// Each case names a state (active flag, role for the active look, hover) and the glyph and
// background colours it must show.
struct LookCase {
    const char* name;
    bool active;
    GlyphButton::Role activeRole;
    bool hovered;
    QColor glyph;
    QColor background;
};

TEST(GlyphButton, LooksByStateAndHover)
{
    const Palette& p = Palette::dark();
    // At rest the background is clear and the glyph is secondary text, and hover brings primary
    // text on surfaceHover. Active uses the role colour for the glyph and the same colour at 0.14
    // for the background, and hover does not change it; the warm case shows the role is chosen per
    // button.
    const LookCase cases[] = {
        {"rest", false, &Palette::accent, false, p.textSecondary, QColor(0, 0, 0, 0)},
        {"hovered", false, &Palette::accent, true, p.textPrimary, p.surfaceHover},
        {"active", true, &Palette::accent, false, p.accent, Palette::withOpacity(p.accent, 0.14)},
        {"active hovered", true, &Palette::accent, true, p.accent, Palette::withOpacity(p.accent, 0.14)},
        {"active in warm", true, &Palette::warm, true, p.warm, Palette::withOpacity(p.warm, 0.14)},
    };
    for (const LookCase& c : cases) {
        GlyphButton button(glyph, 11, c.active, c.activeRole, {}, {});
        if (c.hovered)
            kittest::enter(button, {10, 10});
        const QImage image = kittest::render(button);
        // A tolerance of 8 allows for rounding in the rounded background's fill.
        EXPECT_TRUE(kittest::near(image.pixelColor(backgroundPoint), c.background, 8))
            << c.name << " " << image.pixelColor(backgroundPoint).name(QColor::HexArgb).toStdString();
        // The glyph is antialiased, so the colour only has to appear somewhere in its area.
        EXPECT_TRUE(kittest::containsColour(image, glyphArea, c.glyph)) << c.name;
    }
}

// A glyph button draws its symbol semibold, as the buttons of the system font do.
TEST(GlyphButton, DrawsItsGlyphSemibold)
{
    GlyphButton button(glyph, 11, false, &Palette::accent, {}, {});
    // Crops the glyph area, which the frame's 12 and 10 extra points centre at (6, 5), to compare
    // it with a standalone symbol image.
    const QImage drawn = kittest::render(button).copy(6, 5, 11, 11);
    const QImage semibold =
        Symbols::image(glyph, 11, Symbols::Weight::semibold, Palette::dark().textSecondary)
            .convertToFormat(drawn.format());
    EXPECT_EQ(drawn, semibold);
    // The regular-weight image must differ; otherwise equality with the semibold one would prove
    // nothing.
    EXPECT_NE(drawn,
              Symbols::image(glyph, 11, Palette::dark().textSecondary).convertToFormat(drawn.format()));
}

TEST(GlyphButton, LeavingEndsTheHoverLook)
{
    GlyphButton button(glyph, 11, false, &Palette::accent, {}, {});
    kittest::enter(button, {10, 10});
    EXPECT_TRUE(button.isHovering());
    kittest::leave(button);
    EXPECT_FALSE(button.isHovering());
    // After leaving, the background is fully transparent again.
    EXPECT_EQ(kittest::render(button).pixelColor(backgroundPoint).alpha(), 0);
}

TEST(GlyphButton, ClickCallsTheActionAndHelpIsTheTooltip)
{
    int clicks = 0;
    // No help text leaves the tooltip empty; a click inside the frame calls the action exactly
    // once.
    GlyphButton plain(glyph, 11, false, &Palette::accent, {}, [&clicks] { ++clicks; });
    kittest::click(plain, {10, 10});
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(plain.toolTip().isEmpty());

    GlyphButton helped(glyph, 11, false, &Palette::accent, QStringLiteral("Mute"), {});
    // The help text becomes the tooltip unchanged.
    EXPECT_EQ(helped.toolTip(), QStringLiteral("Mute"));
}

} // namespace
