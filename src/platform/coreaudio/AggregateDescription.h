// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reading an aggregate device's description the way every backend must: its sub-device and tap
// lists are dictionaries that each carry a text "uid".

#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace coreaudio {

// The "uid" of every entry of a description list, in order: none when the list is not a list of
// dictionaries each with a text "uid"; empty when the list is absent.
std::optional<std::vector<QString>> descriptionEntryUIDs(const QVariant& list);

} // namespace coreaudio
