// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sixteen built-in presets, in the order the preset menu lists them.

#include "audio/eq/EQPreset.h"

#include <vector>

namespace EQPresetLibrary {

const std::vector<EQPreset>& builtIn();

} // namespace EQPresetLibrary
