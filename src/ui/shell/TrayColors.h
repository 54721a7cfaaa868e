// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The colour an X11 system tray asks its icons to draw in. A tray of the XEmbed protocol may
// publish, on the window that owns the tray selection of the screen, the _NET_SYSTEM_TRAY_COLORS
// property: the foreground, error, warning and success colours, each as red, green and blue from
// 0 to 65535. The foreground is the colour that reads on the tray's own background, whatever the
// desktop's colour scheme says.

#include <QColor>

#include <cstdint>
#include <optional>

struct xcb_connection_t;

namespace TrayColors {

// The foreground of the tray on the program's X display; none when the program is not on X11,
// no XEmbed tray runs, or the tray publishes no colours.
std::optional<QColor> foreground();

// The same on the given connection and screen number.
std::optional<QColor> foreground(xcb_connection_t* connection, int screen);

// The foreground out of the property's values; none when fewer than three were published.
std::optional<QColor> foregroundOf(const std::uint32_t* values, int count);

} // namespace TrayColors
