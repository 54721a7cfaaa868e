// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One meter reading: the linear peak of each processed output channel, 1.0 being full scale
// (boost and equaliser gain can take it above 1).
struct StereoLevel {
    float left = 0.0f;
    float right = 0.0f;

    friend bool operator==(const StereoLevel&, const StereoLevel&) = default;
};
