// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The interface's colour roles in their dark and light versions. Every view takes its colours
// from the palette of its nearest ThemedRoot (dark when there is none), read at paint time so a
// change of colour scheme recolours the tree at once.

#include <QColor>

class QWidget;

struct Palette {
    QColor canvas;
    QColor canvasDeep;
    QColor surface;
    QColor surfaceRaised;
    QColor surfaceHover;
    QColor stroke;
    QColor strokeStrong;
    QColor textPrimary;
    QColor textSecondary;
    QColor textTertiary;
    QColor accent;
    QColor accentDim;
    QColor warm;
    QColor warmDim;
    QColor meterLow;
    QColor meterMid;
    QColor meterHigh;
    QColor shadow;

    static const Palette& dark();
    static const Palette& light();

    // The palette in force for `widget`: that of its nearest ThemedRoot ancestor (the widget
    // itself included), the dark one when there is none.
    static const Palette& of(const QWidget* widget);

    // `colour` with its alpha multiplied by `opacity`, as a role "at opacity" is drawn.
    static QColor withOpacity(QColor colour, qreal opacity);
    // The colour a fraction `t` of the way from `from` to `to`, alpha included, as a fade between
    // two roles is drawn.
    static QColor mix(const QColor& from, const QColor& to, qreal t);
};
