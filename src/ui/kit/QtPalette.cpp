// SPDX-License-Identifier: GPL-3.0-or-later
#include "QtPalette.h"

#include "Palette.h"

QPalette QtPalette::from(const Palette& palette)
{
    QPalette qt;
    // setColor without a group sets every group, the Disabled one included.
    qt.setColor(QPalette::Window, palette.canvas);
    qt.setColor(QPalette::WindowText, palette.textPrimary);
    qt.setColor(QPalette::Base, palette.canvasDeep);
    qt.setColor(QPalette::AlternateBase, palette.surface);
    qt.setColor(QPalette::ToolTipBase, palette.surfaceRaised);
    qt.setColor(QPalette::ToolTipText, palette.textPrimary);
    qt.setColor(QPalette::PlaceholderText, palette.textTertiary);
    qt.setColor(QPalette::Text, palette.textPrimary);
    qt.setColor(QPalette::Button, palette.surfaceRaised);
    qt.setColor(QPalette::ButtonText, palette.textPrimary);
    // BrightText, used for emphasised text on dark fills, takes the high meter colour.
    qt.setColor(QPalette::BrightText, palette.meterHigh);
    qt.setColor(QPalette::Light, palette.surfaceHover);
    qt.setColor(QPalette::Midlight, palette.surfaceRaised);
    qt.setColor(QPalette::Mid, palette.surface);
    qt.setColor(QPalette::Dark, palette.canvasDeep);
    qt.setColor(QPalette::Shadow, palette.canvasDeep);
    qt.setColor(QPalette::Highlight, palette.accent);
    // Selected text is the deep canvas colour drawn on the accent.
    qt.setColor(QPalette::HighlightedText, palette.canvasDeep);
    qt.setColor(QPalette::Link, palette.accent);
    qt.setColor(QPalette::LinkVisited, palette.accent);
    // The disabled overrides must come after the all-group calls above. Those would otherwise
    // overwrite them with the primary text colour.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        qt.setColor(QPalette::Disabled, role, palette.textTertiary);
    }
    return qt;
}
