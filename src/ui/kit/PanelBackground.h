// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panel's backdrop: the palette's canvas under a faint diagonal wash from the accent at the top
// leading corner, through clear, to the warm colour at the bottom trailing corner. Widgets that
// paint opaquely over it (so that their frequent repaints never reach the panel behind them) paint
// their piece of it first through paintUnder.

#include <QWidget>

class QPainter;
struct Palette;

class PanelBackground : public QWidget {
    Q_OBJECT
public:
    explicit PanelBackground(QWidget* parent = nullptr);

    // The backdrop of a panel filling `panelRect`, in the painter's coordinates.
    static void paint(QPainter& painter, const QRectF& panelRect, const Palette& palette);
    // The part of the backdrop under `widget`, painted in its coordinates; the plain canvas when the
    // widget is not inside a PanelBackground.
    static void paintUnder(QWidget& widget, QPainter& painter, const QRectF& area);

protected:
    void paintEvent(QPaintEvent* event) override;
};
