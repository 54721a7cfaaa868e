// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayColors.h"

#include <QByteArray>
#include <QGuiApplication>
#include <qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// xcb hands each reply back in memory the caller must release with free; this deleter lets a
// unique_ptr do that on every return path below, including the early ones.
struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

// With only_if_exists set to 1, a name no client has interned yet is not created and comes back as
// XCB_ATOM_NONE. A failed request gives a null reply, which also ends as XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const QByteArray& name)
{
    const ReplyPointer<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, std::uint16_t(name.size()), name.constData()), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace

std::optional<QColor> TrayColors::foregroundOf(const std::uint32_t* values, int count)
{
    // The first three values are the foreground's red, green and blue, so anything shorter has no
    // foreground.
    if (!values || count < 3)
        return std::nullopt;
    // Each value is 32 bits wide but a channel holds 16, so larger values are clamped: 70000
    // becomes 65535.
    const auto channel = [](std::uint32_t value) {
        return std::uint16_t(std::min<std::uint32_t>(value, 65535));
    };
    return QColor::fromRgba64(channel(values[0]), channel(values[1]), channel(values[2]));
}

std::optional<QColor> TrayColors::foreground(xcb_connection_t* connection, int screen)
{
    if (!connection || xcb_connection_has_error(connection))
        return std::nullopt;
    // The selection is named per screen, so screen 1 asks for "_NET_SYSTEM_TRAY_S1".
    const xcb_atom_t selection = atom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(screen));
    const xcb_atom_t colours = atom(connection, "_NET_SYSTEM_TRAY_COLORS");
    if (selection == XCB_ATOM_NONE || colours == XCB_ATOM_NONE)
        return std::nullopt;
    const ReplyPointer<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr));
    // A selection with no owner means no XEmbed tray runs on this screen.
    if (!owner || owner->owner == XCB_WINDOW_NONE)
        return std::nullopt;
    // The length is counted in 32-bit units, so 12 covers the four colours of three channels each.
    // A property of another type comes back with no value, which foregroundOf turns into none.
    const ReplyPointer<xcb_get_property_reply_t> property(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, owner->owner, colours, XCB_ATOM_CARDINAL, 0, 12),
        nullptr));
    // The values are read as 32-bit integers below, so any other format cannot be read that way.
    if (!property || property->format != 32)
        return std::nullopt;
    // The value length is in bytes; dividing by 4 gives the number of 32-bit values.
    return foregroundOf(static_cast<const std::uint32_t*>(xcb_get_property_value(property.get())),
                        xcb_get_property_value_length(property.get()) / 4);
}

std::optional<QColor> TrayColors::foreground()
{
#if QT_CONFIG(xcb)
    const auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11)
        return std::nullopt;
    // The screen the display name chooses, as the tray's selection is per screen.
    char* host = nullptr;
    int display = 0;
    int screen = 0;
    // A null name makes xcb read the DISPLAY variable, so ":0.1" gives screen 1. If parsing fails,
    // screen 0 is used.
    if (!xcb_parse_display(nullptr, &host, &display, &screen))
        screen = 0;
    // xcb_parse_display allocates the host name, and it is not needed here.
    std::free(host);
    return foreground(x11->connection(), screen);
#else
    return std::nullopt;
#endif
}
