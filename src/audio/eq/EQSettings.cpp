// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/eq/EQSettings.h"

#include "audio/eq/EQBands.h"

// Sized by EQBands::count, the same size that EQPreset::settings produces.
EQSettings EQSettings::flat()
{
    return EQSettings{std::vector<float>(EQBands::count, 0.0f), 0.0f, true};
}
