// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sunken well around the equaliser curve: the canvas inset 2 points on the left and right, the
// well's border over it, and the drag hint in a small capsule at the bottom-left corner. Neither the
// border nor the hint takes the pointer, so presses on the hint reach the curve beneath.
//
// The curve repaints 24 times a second under the border and the hint, so they are drawn once into
// an image and laid over each frame; the canvas stands on the well's own fill and paints it itself.

#include <QImage>
#include <QString>
#include <QWidget>

class EQCurveCanvas;
struct Palette;

class EQCurveWell : public QWidget {
    Q_OBJECT
public:
    // Takes `canvas` as its child; `height` is the canvas's height.
    EQCurveWell(EQCurveCanvas* canvas, int height, QWidget* parent = nullptr);

    EQCurveCanvas* canvas() const { return m_canvas; }
    const QString& hint() const { return m_hint; }
    void setHint(const QString& hint);
    // The hint's capsule, in well coordinates.
    QRectF hintRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void paintOverlay(QPainter& painter);
    void drawOverlay(QPainter& painter);

    EQCurveCanvas* m_canvas;
    // Above the canvas: the border and the hint are painted on it.
    QWidget* m_overlay;
    QString m_hint;
    QImage m_overlayImage;
    // What the overlay image shows; cleared when the hint changes.
    const Palette* m_overlayPalette = nullptr;
};
