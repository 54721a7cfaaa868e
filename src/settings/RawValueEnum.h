// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading back an enumeration that is stored as its raw value: the text must equal one case's raw
// value exactly (case-sensitive, whole text); anything else is no case at all.

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

template <typename Enum, std::size_t N>
std::optional<Enum> enumFromRawValue(const std::array<Enum, N>& allCases, const QString& text)
{
    for (Enum value : allCases) {
        if (rawValue(value) == text) {
            return value;
        }
    }
    return std::nullopt;
}
