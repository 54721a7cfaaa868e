// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/PillLabel.h"

#include "KitWidgetTesting.h"
#include "ui/kit/Palette.h"

#include <gtest/gtest.h>

namespace {

// Inside the capsule, past its rounded end and clear of text: the fill alone.
QColor fillOf(PillLabel& pill)
{
    // The pixel two points below the top edge at mid-width is inside the capsule but clear of both
    // the rounded ends and the text.
    return kittest::render(pill).pixelColor(pill.width() / 2, 2);
}

// A tinted pill fills with the tint at 0.13 opacity and a plain one with canvasDeep, whether
// hovered or not. Only an untinted interactive pill turns to surfaceHover under the pointer. A
// tolerance of 8 allows for compositing.
TEST(PillLabel, OnlyAnUntintedInteractivePillReactsToHovering)
{
    const Palette& p = Palette::dark();
    const QColor tint(200, 120, 30);
    struct Case {
        const char* name;
        std::optional<QColor> tint;
        bool interactive;
        QColor restFill;
        QColor hotFill;
    };
    const Case cases[] = {
        {"tinted", tint, true, Palette::withOpacity(tint, 0.13), Palette::withOpacity(tint, 0.13)},
        {"plain", {}, false, p.canvasDeep, p.canvasDeep},
        {"interactive", {}, true, p.canvasDeep, p.surfaceHover},
    };
    for (const Case& c : cases) {
        PillLabel pill(QStringLiteral("GPL-3.0"), {}, c.tint, c.interactive);
        EXPECT_TRUE(kittest::near(fillOf(pill), c.restFill, 8))
            << c.name << " " << fillOf(pill).name(QColor::HexArgb).toStdString();
        const QImage rest = kittest::render(pill);
        // Entering sets isHovering in every case, non-interactive ones included, so only the fill
        // tells the cases apart.
        kittest::enter(pill, {5, 5});
        EXPECT_TRUE(pill.isHovering()) << c.name;
        EXPECT_TRUE(kittest::near(fillOf(pill), c.hotFill, 8)) << c.name;
        // The whole rendering stays unchanged on hover exactly when the rest and hover fills are
        // equal, so a pill whose fill stays the same repaints nothing else differently either.
        EXPECT_EQ(kittest::render(pill) == rest, c.restFill == c.hotFill) << c.name;
    }
}

TEST(PillLabel, TextColourFollowsTintAndHover)
{
    const Palette& p = Palette::dark();
    const QColor tint(200, 120, 30);
    PillLabel tinted(QStringLiteral("Mixer"), {}, tint, true);
    // A tinted pill draws its text in the tint. The tolerance of 12 reaches the cores of
    // antialiased glyphs.
    EXPECT_TRUE(kittest::containsColour(kittest::render(tinted), tinted.rect(), tint, 12));

    PillLabel interactive(QStringLiteral("Mixer"), {}, {}, true);
    EXPECT_TRUE(
        kittest::containsColour(kittest::render(interactive), interactive.rect(), p.textSecondary, 12));
    kittest::enter(interactive, {5, 5});
    // An untinted interactive pill's text moves from textSecondary to textPrimary when hovered.
    EXPECT_TRUE(kittest::containsColour(kittest::render(interactive), interactive.rect(), p.textPrimary, 12));
}

TEST(PillLabel, AGlyphTakesItsWidthAndSpacingOnlyWhenGiven)
{
    PillLabel text(QStringLiteral("v1.0"), {}, {}, false);
    PillLabel withGlyph(QStringLiteral("v1.0"), QStringLiteral("tag"), {}, false);
    // A glyph adds 9 points for itself and 4 for the spacing, 13 in all. Without one the pill
    // takes neither.
    EXPECT_EQ(withGlyph.width() - text.width(), 9 + 4);
    EXPECT_EQ(text.height(), withGlyph.height());
}

} // namespace
