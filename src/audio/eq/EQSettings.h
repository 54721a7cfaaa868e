// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One application's equaliser curve as the user set it: band gains in dB (band 0 first, ten in
// every record we make, though stored records may hold another count), the preamp in dB, and
// whether the equaliser is on at all (off bypasses bands and preamp alike).

#include <vector>

struct EQSettings {
    std::vector<float> gains;
    float preampDB = 0.0f;
    bool isEnabled = true;

    // Ten gains of 0 dB, preamp 0 dB, enabled.
    static EQSettings flat();

    friend bool operator==(const EQSettings&, const EQSettings&) = default;
};
