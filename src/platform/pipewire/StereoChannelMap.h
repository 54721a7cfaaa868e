// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Where a stereo signal plays on a device's channels, as PipeWire's own channel mixer sends it:
// on the front left and right of a device that has them and nowhere else; on a device without
// them, left on every left channel and right on every right one; on one without sides (AUX0…),
// left on its first channel and right on its second; a mono device takes the left.

#include <string>
#include <vector>

namespace pipewire {

class StereoChannelMap {
public:
    enum class Side { none, left, right };

    StereoChannelMap() = delete;

    // The side of the stereo signal a channel of a device with these positions plays.
    static Side sideOf(const std::string& position, const std::vector<std::string>& devicePositions);
    // A main device's positions in the order the IO block's buffers take them: the channel that
    // carries the left signal first, the right one second, the others after in the device's order.
    static std::vector<std::string> bufferOrder(const std::vector<std::string>& devicePositions);
};

} // namespace pipewire
