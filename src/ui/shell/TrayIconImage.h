// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The tray icon's picture out of the style's template image. Linux trays show icons as they are,
// without tinting templates, and their panels are dark or light whatever the desktop's colour
// scheme says (many are dark under a light application theme). Where the tray publishes the colour
// its icons should draw in, the template takes that colour. Otherwise it takes the tone of the
// desktop's scheme inside a thin outline of the opposite tone, so that one of the two stands out
// on a dark and on a light panel alike.

#include "ui/kit/ThemedRoot.h"

#include <QColor>
#include <QImage>

#include <optional>

namespace TrayIconImage {

// The light and the dark tone the icon draws in.
inline const QColor lightTone{243, 245, 248};
inline const QColor darkTone{17, 21, 26};

// The outline's width in pixels of the template: about one screen pixel at the size trays show.
inline constexpr qreal outlineWidth = 1.5;

QImage make(const QImage& templateImage, std::optional<QColor> trayForeground,
            ThemedRoot::ColorScheme desktop);

} // namespace TrayIconImage
