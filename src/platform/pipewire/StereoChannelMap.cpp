// SPDX-License-Identifier: GPL-3.0-or-later
#include "StereoChannelMap.h"

#include <algorithm>

namespace pipewire {

namespace {

// Exact, case-sensitive match of a position name among a device's positions; sideOf uses it to ask
// for FL and FR together.
bool contains(const std::vector<std::string>& positions, const char* position)
{
    return std::find(positions.begin(), positions.end(), position) != positions.end();
}

// The channels on each side of a listener; the centre, LFE and auxiliary ones are on neither.
StereoChannelMap::Side sideOfName(const std::string& position)
{
    // Any name in neither table, such as FC, LFE or AUX0, is on no side; the two tables pair up
    // entry by entry, each left name beside its right counterpart.
    static const char* const left[] = {"FL",  "SL",  "RL",  "FLC", "RLC",  "TFL",
                                       "TRL", "TSL", "FLW", "FLH", "TFLC", "BLC"};
    static const char* const right[] = {"FR",  "SR",  "RR",  "FRC", "RRC",  "TFR",
                                        "TRR", "TSR", "FRW", "FRH", "TFRC", "BRC"};
    for (const char* name : left) {
        if (position == name)
            return StereoChannelMap::Side::left;
    }
    for (const char* name : right) {
        if (position == name)
            return StereoChannelMap::Side::right;
    }
    return StereoChannelMap::Side::none;
}

} // namespace

// The cases are tried in order and the first that applies decides. A device with both FL and FR
// plays only those two. A one-channel device plays left whatever its name. A device with any sided
// name goes by name. Otherwise the place decides, so on {AUX0, AUX1, AUX2} AUX0 is left, AUX1
// right and AUX2 none; with a repeated name, the place of its first entry counts.
StereoChannelMap::Side StereoChannelMap::sideOf(const std::string& position,
                                                const std::vector<std::string>& devicePositions)
{
    if (contains(devicePositions, "FL") && contains(devicePositions, "FR"))
        return position == "FL" ? Side::left : position == "FR" ? Side::right : Side::none;
    if (devicePositions.size() == 1)
        return Side::left;
    const bool sided = std::any_of(devicePositions.begin(), devicePositions.end(),
                                   [](const std::string& p) { return sideOfName(p) != Side::none; });
    if (sided)
        return sideOfName(position);
    const auto index =
        std::find(devicePositions.begin(), devicePositions.end(), position) - devicePositions.begin();
    return index == 0 ? Side::left : index == 1 ? Side::right : Side::none;
}

// Takes the first left and the first right channel in device order, then every position not yet
// taken, so {FC, FR, FL, LFE} gives FL, FR, FC, LFE. A repeated name is listed once, and with no
// right channel the rest follows the left one directly.
std::vector<std::string> StereoChannelMap::bufferOrder(const std::vector<std::string>& devicePositions)
{
    std::vector<std::string> order;
    for (Side side : {Side::left, Side::right}) {
        for (const std::string& position : devicePositions) {
            if (sideOf(position, devicePositions) == side) {
                order.push_back(position);
                break;
            }
        }
    }
    for (const std::string& position : devicePositions) {
        if (std::find(order.begin(), order.end(), position) == order.end())
            order.push_back(position);
    }
    return order;
}

} // namespace pipewire
