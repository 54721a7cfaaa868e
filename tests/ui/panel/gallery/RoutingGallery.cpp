// SPDX-License-Identifier: GPL-3.0-or-later
// The routing popover: an application following the system default, and one playing to two chosen
// devices (with the footer that counts them).

#include "Gallery.h"

#include "audio/engine/AudioEngine.h"
#include "ui/panel/RoutingPicker.h"

namespace {

GALLERY_SUBJECT("routing-default", RoutingPicker::fixedWidth, [](GalleryContext& context) -> QWidget* {
    return new RoutingPicker(context.engine, context.localization, GalleryApps::player);
});

GALLERY_SUBJECT("routing-two-devices", RoutingPicker::fixedWidth, [](GalleryContext& context) -> QWidget* {
    context.engine.setRoute(QStringList{QStringLiteral("monitors"), QStringLiteral("buds")},
                            GalleryApps::player);
    return new RoutingPicker(context.engine, context.localization, GalleryApps::player);
});

} // namespace
