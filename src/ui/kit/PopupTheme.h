// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The colours of the windows our views open: context and tray menus, the lists of drop-down
// menus, tooltips and dialogs. Each is a window of its own, so it inherits nothing from the
// themed window it opens from and would be drawn in the desktop's colours (white, with the
// platform's highlight, in our dark theme). The colour-scheme decision gives them the palette in
// force here, for every one made from then on and every one open, per widget class at the
// application level: no view sets a palette on the popups it makes.

#include <QPalette>

struct Palette;

namespace PopupTheme {

// A menu, a drop-down list or a tooltip: the raised surface, the row under the pointer in the
// hover colour, disabled entries in the tertiary text colour.
QPalette popupPalette(const Palette& palette);

// Menus (and so the lists of drop-down menus, which take the menu's colours), tooltips and
// dialogs take `palette` from now on.
void apply(const Palette& palette);

} // namespace PopupTheme
