// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A two-way binding to a number a control shows and edits: `get` reads the current value from
// its owner (read again at every paint and wheel step, so the control always shows the model), and
// `set` writes an edited value back. The control never keeps a copy; when the owner's value changes
// from elsewhere, the owner calls update() on the control.

#include <functional>

struct FloatBinding {
    std::function<float()> get;
    std::function<void(float)> set;
};
