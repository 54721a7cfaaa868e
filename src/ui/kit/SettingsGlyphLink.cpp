// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsGlyphLink.h"

namespace {

// A function-local static, so one hook is shared by every link and exists before the shell first
// sets it; setOpenSettings replaces it for all links at once.
SettingsGlyphLink::OpenSettings& openSettingsHook()
{
    static SettingsGlyphLink::OpenSettings hook;
    return hook;
}

} // namespace

SettingsGlyphLink::SettingsGlyphLink(qreal size, QWidget* parent)
    : GlyphButton(QStringLiteral("gearshape.fill"), size, false, &Palette::accent, std::nullopt,
                  &SettingsGlyphLink::open, parent)
{
}

void SettingsGlyphLink::setOpenSettings(OpenSettings hook)
{
    openSettingsHook() = std::move(hook);
}

void SettingsGlyphLink::open()
{
    const OpenSettings& hook = openSettingsHook();
    if (!hook)
        return;
    // A null window from the hook leaves nothing to bring forward; otherwise raise stacks it on
    // top and activateWindow hands it the keyboard.
    if (QWidget* window = hook()) {
        window->raise();
        window->activateWindow();
    }
}
