// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The gear that opens the settings window from the panel. The window belongs to the shell, which
// installs the hook that shows it (or brings it forward) and returns it; the link then activates
// that window, which is how the application comes to the front on a Linux desktop.

#include "GlyphButton.h"

#include <functional>

class SettingsGlyphLink : public GlyphButton {
    Q_OBJECT
public:
    using OpenSettings = std::function<QWidget*()>;

    explicit SettingsGlyphLink(qreal size, QWidget* parent = nullptr);

    // Set once by the shell; until then the link does nothing.
    static void setOpenSettings(OpenSettings hook);

private:
    static void open();
};
