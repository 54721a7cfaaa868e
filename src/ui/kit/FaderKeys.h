// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The keys every fader of the kit answers, as the platform's own sliders do: the arrows move by a
// fine step, Page Up and Page Down by a coarse one, Home and End go to the ends. One map, so the
// volume fader and the band fader cannot drift apart.

#include <optional>

struct FaderKeySteps {
    float arrow = 0.0f;
    float page = 0.0f;
    float lowest = 0.0f;
    float highest = 0.0f;
};

// The value a key takes the fader to from `value`, unclamped; none when the key is not a fader's.
std::optional<float> faderValueForKey(int key, float value, const FaderKeySteps& steps);
