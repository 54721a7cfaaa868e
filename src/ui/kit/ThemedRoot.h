// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The top of a themed view tree: it holds the colour scheme its owner sets (the popover's and the
// settings window's appearance) and hands every widget below it the matching palette through
// Palette::of. A change of scheme repaints the whole subtree at once.

#include "Palette.h"

#include <QWidget>

class ThemedRoot : public QWidget {
    Q_OBJECT
public:
    enum class ColorScheme { Dark, Light };

    // Wraps `content` (may be null, to be set later) edge to edge.
    explicit ThemedRoot(QWidget* content = nullptr, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }
    // Replaces the wrapped widget; the previous one is deleted.
    void setContent(QWidget* content);

    ColorScheme colorScheme() const { return m_scheme; }
    void setColorScheme(ColorScheme scheme);

    // Light exactly when the scheme is light, dark for every other scheme.
    const Palette& themePalette() const { return paletteFor(m_scheme); }
    static const Palette& paletteFor(ColorScheme scheme);

    // The themed tree `widget` sits in: the nearest ThemedRoot at or above it, or null.
    static ThemedRoot* enclosing(const QWidget* widget);

Q_SIGNALS:
    void colorSchemeChanged(ThemedRoot::ColorScheme scheme);

private:
    QWidget* m_content = nullptr;
    ColorScheme m_scheme = ColorScheme::Dark;
};
