// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The kit's look of the status item for the stored icon style: the kit knows no settings, so the
// shell and the settings page translate.

#include "settings/MenuBarIconStyle.h"
#include "ui/kit/BrandIcon.h"

inline BrandIcon::Style brandIconStyle(MenuBarIconStyle style)
{
    switch (style) {
    case MenuBarIconStyle::speaker:
        return BrandIcon::Style::speaker;
    case MenuBarIconStyle::waveform:
        return BrandIcon::Style::waveform;
    case MenuBarIconStyle::equalizer:
        return BrandIcon::Style::equalizer;
    case MenuBarIconStyle::brand:
        break;
    }
    return BrandIcon::Style::brand;
}
