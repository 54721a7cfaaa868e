// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Our palette in the form Qt's stock widgets read (combo boxes, tab bars, scroll bars, message
// boxes), so the few of them the settings window uses follow the theme with the rest.

#include <QPalette>

struct Palette;

namespace QtPalette {

QPalette from(const Palette& palette);

} // namespace QtPalette
