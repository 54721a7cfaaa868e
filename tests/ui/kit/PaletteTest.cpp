// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/Palette.h"
#include "KitWidgetTesting.h"
#include "ui/kit/ThemedRoot.h"
#include <QPainter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// Each role is its base colour with an alpha, not a blend, so it keeps its hue over any
// background. The dim roles equal withOpacity of their base, the dark scheme's low meter colour is
// the accent, and the light one's is a fixed teal.
TEST(Palette, RolesDrawnAtAnOpacityKeepTheirColour)
{
    EXPECT_EQ(Palette::dark().stroke, QColor::fromRgbF(1, 1, 1, 0.075f));
    EXPECT_EQ(Palette::light().strokeStrong, QColor::fromRgbF(0, 0, 0, 0.16f));
    EXPECT_EQ(Palette::dark().accentDim, Palette::withOpacity(Palette::dark().accent, 0.16));
    EXPECT_EQ(Palette::light().warmDim, Palette::withOpacity(Palette::light().warm, 0.12));
    EXPECT_EQ(Palette::dark().meterLow, Palette::dark().accent);
    EXPECT_EQ(Palette::light().meterLow, QColor(15, 169, 140));
    EXPECT_EQ(Palette::dark().shadow, QColor::fromRgbF(0, 0, 0, 0.55f));
}

} // namespace
