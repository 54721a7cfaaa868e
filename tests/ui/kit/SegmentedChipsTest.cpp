// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/SegmentedChips.h"

#include "KitWidgetTesting.h"
#include "ui/kit/Palette.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// make never offers HighContrast among the items, so it serves as a selection that lies outside
// them.
enum class Scheme { System, Dark, Light, HighContrast };

class SegmentedChipsTest : public testing::Test {
protected:
    // Builds chips for System, Dark and Light with the given selection. The callback only appends
    // the reported item to `selected`, so the drawn selection changes only through setSelection.
    std::unique_ptr<SegmentedChips<Scheme>> make(Scheme selection)
    {
        return std::make_unique<SegmentedChips<Scheme>>(
            std::vector<Scheme>{Scheme::System, Scheme::Dark, Scheme::Light},
            [](const Scheme& s) {
                return s == Scheme::System ? QStringLiteral("System")
                       : s == Scheme::Dark ? QStringLiteral("Dark")
                                           : QStringLiteral("Light");
            },
            selection, [this](const Scheme& s) { selected.push_back(s); });
    }

    // How many chips are drawn selected (their corner region filled with the accent).
    static int selectedChips(SegmentedChipsBase& chips)
    {
        const QImage image = kittest::render(chips);
        int count = 0;
        for (const QRectF& chip : chips.chipRects()) {
            // Samples one pixel below the chip's top edge at its horizontal centre. The accent
            // fill of a selected chip covers this point, and an unselected chip does not.
            if (kittest::near(image.pixelColor(chip.center().toPoint().x(), int(chip.top()) + 1),
                              Palette::dark().accent))
                ++count;
        }
        return count;
    }

    std::vector<Scheme> selected;
};

TEST_F(SegmentedChipsTest, ClicksReportTheirItemAlsoForTheSelectedChip)
{
    auto chips = make(Scheme::Dark);
    const std::vector<QRectF> rects = chips->chipRects();
    ASSERT_EQ(rects.size(), 3u);
    // The clicks go in reverse order, so they report Light, Dark and System in turn; clicking the
    // chip that is already selected still reports it.
    kittest::click(*chips, rects[2].center());
    kittest::click(*chips, rects[1].center());
    kittest::click(*chips, rects[0].center());
    EXPECT_EQ(selected, (std::vector<Scheme>{Scheme::Light, Scheme::Dark, Scheme::System}));
    // The owner decides: the chips do not move the selection themselves.
    EXPECT_EQ(selectedChips(*chips), 1);
    // After the three clicks, Dark, the selection it was built with, is still the one drawn with
    // the accent.
    EXPECT_TRUE(kittest::near(
        kittest::render(*chips).pixelColor(rects[1].center().toPoint().x(), int(rects[1].top()) + 1),
        Palette::dark().accent));

    // A press on one chip released over another is no click; the gaps belong to no chip.
    kittest::press(*chips, rects[0].center());
    // The press on chip 0 and the release on chip 2 report nothing.
    kittest::release(*chips, rects[2].center());
    // One point right of chip 0 falls in the 2-point gap before chip 1, so this click reports
    // nothing either.
    kittest::click(*chips, QPointF(rects[0].right() + 1, rects[0].center().y()));
    EXPECT_EQ(selected.size(), 3u);
}

TEST_F(SegmentedChipsTest, ASelectionOutsideTheItemsShowsNoChipSelected)
{
    auto chips = make(Scheme::HighContrast);
    // HighContrast is not one of the three items, so no chip is drawn selected until setSelection
    // picks Light.
    EXPECT_EQ(selectedChips(*chips), 0);
    chips->setSelection(Scheme::Light);
    EXPECT_EQ(selectedChips(*chips), 1);
}

TEST_F(SegmentedChipsTest, ChipsSitInAWellTwoApart)
{
    auto chips = make(Scheme::System);
    const std::vector<QRectF> rects = chips->chipRects();
    // The chips are inset 2 points from the top-left and spaced 2 apart. The total width is the
    // last chip's right edge plus the same 2-point margin, to within a point.
    EXPECT_EQ(rects[0].topLeft(), QPointF(2, 2));
    EXPECT_DOUBLE_EQ(rects[1].left() - rects[0].right(), 2.0);
    EXPECT_NEAR(chips->width(), rects[2].right() + 2, 1.0);
    // The selected chip's title is drawn in canvasDeep over the accent.
    EXPECT_TRUE(
        kittest::containsColour(kittest::render(*chips), rects[0].toRect(), Palette::dark().canvasDeep, 6));
}

} // namespace
