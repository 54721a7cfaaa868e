// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The look of the status-bar icon. It is stored and identified by its raw value, the case name;
// the images of the styles are drawn by the design kit.

#include <QString>

#include <array>
#include <optional>

enum class MenuBarIconStyle { brand, speaker, waveform, equalizer };

// Every case, in declaration order.
inline constexpr std::array<MenuBarIconStyle, 4> allMenuBarIconStyles{
    MenuBarIconStyle::brand, MenuBarIconStyle::speaker, MenuBarIconStyle::waveform,
    MenuBarIconStyle::equalizer};

QString rawValue(MenuBarIconStyle style);
// The case whose raw value equals `text` exactly, else none.
std::optional<MenuBarIconStyle> menuBarIconStyleFromRawValue(const QString& text);
