// SPDX-License-Identifier: GPL-3.0-or-later
#include "PopupTheme.h"

#include "Palette.h"
#include "QtPalette.h"

#include <QApplication>
#include <QToolTip>

QPalette PopupTheme::popupPalette(const Palette& palette)
{
    // The popup palette starts from the full translation. Only the Active and Inactive groups are
    // overridden, so disabled entries keep its tertiary text colour, and unlisted roles keep its
    // mapping.
    QPalette popup = QtPalette::from(palette);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        for (QPalette::ColorRole role :
             {QPalette::Window, QPalette::Base, QPalette::Button, QPalette::ToolTipBase}) {
            popup.setColor(group, role, palette.surfaceRaised);
        }
        for (QPalette::ColorRole role :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText}) {
            popup.setColor(group, role, palette.textPrimary);
        }
        // The row under the pointer takes the hover surface rather than the accent, and its text
        // stays primary.
        popup.setColor(group, QPalette::Highlight, palette.surfaceHover);
        popup.setColor(group, QPalette::HighlightedText, palette.textPrimary);
    }
    return popup;
}

void PopupTheme::apply(const Palette& palette)
{
    const QPalette popup = popupPalette(palette);
    // A drop-down list styled as a menu copies the palette a new menu gets.
    QApplication::setPalette(popup, "QMenu");
    // Dialogs get the plain translation, with a canvas window rather than the raised popup
    // surface.
    QApplication::setPalette(QtPalette::from(palette), "QDialog");
    // Tooltips take their palette through their own setter, not by widget class.
    QToolTip::setPalette(popup);
}
