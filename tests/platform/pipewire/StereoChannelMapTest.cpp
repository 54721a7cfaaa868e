// SPDX-License-Identifier: GPL-3.0-or-later
// Where a stereo signal plays on each layout a device can have.

#include "platform/pipewire/StereoChannelMap.h"

#include <gtest/gtest.h>

namespace {

using pipewire::StereoChannelMap;
using Side = StereoChannelMap::Side;

TEST(StereoChannelMapTest, StereoPlaysOnTheFrontPairOrElseOnEachSide)
{
    struct Case {
        std::vector<std::string> layout;
        std::vector<Side> sides;        // of each channel, in the layout's order
        std::vector<std::string> order; // the IO block's buffers: left carrier, right carrier, rest
    };
    const Case cases[] = {
        {{"FL", "FR"}, {Side::left, Side::right}, {"FL", "FR"}},
        // Ports listed in any order: the left and right carriers still come first.
        {{"RR", "LFE", "FL", "FC", "FR", "RL"},
         {Side::none, Side::none, Side::left, Side::none, Side::right, Side::none},
         {"FL", "FR", "RR", "LFE", "FC", "RL"}},
        {{"FL", "FR", "FC", "LFE", "SL", "SR", "RL", "RR"},
         {Side::left, Side::right, Side::none, Side::none, Side::none, Side::none, Side::none, Side::none},
         {"FL", "FR", "FC", "LFE", "SL", "SR", "RL", "RR"}},
        // No front pair: every left channel plays left and every right one right.
        {{"FC", "SL", "SR", "RL", "RR"},
         {Side::none, Side::left, Side::right, Side::left, Side::right},
         {"SL", "SR", "FC", "RL", "RR"}},
        {{"MONO"}, {Side::left}, {"MONO"}},
        {{"AUX0", "AUX1", "AUX2"}, {Side::left, Side::right, Side::none}, {"AUX0", "AUX1", "AUX2"}},
    };
    for (const Case& c : cases) {
        std::vector<Side> sides;
        for (const std::string& position : c.layout)
            sides.push_back(StereoChannelMap::sideOf(position, c.layout));
        EXPECT_EQ(sides, c.sides) << c.layout.front() << "…";
        EXPECT_EQ(StereoChannelMap::bufferOrder(c.layout), c.order) << c.layout.front() << "…";
    }
}

} // namespace
