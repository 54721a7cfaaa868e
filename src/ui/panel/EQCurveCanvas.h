// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The graph in the middle of the equaliser editor: over a fixed decibel grid it draws the live
// spectrum of the application's audio as faint bars, the equaliser's magnitude response as a filled
// curve, and one handle per band at that band's own gain. A press or drag anywhere on it sets the
// band nearest the pointer (by logarithmic frequency) to the decibel value under the pointer; the
// scroll wheel over it is swallowed, so the panel behind does not scroll.
//
// It draws what it is given: its owner hands it the settings and the spectrum and turns each edit
// into an engine call. Geometry follows the widget's size:
//   y of a gain g = H/2 − g·(H/2)/dbRange, x of a frequency f = L + W·ln(f/32)/ln(16000/32),
// where the plot, L to L + W, stands in from either side by half a handle so that the handles of
// the first and the last band show whole.
//
// The spectrum changes 24 times a second, the rest only when the user edits. So the layers under
// the bars (grid) and over them (response area, stroke, handles) are drawn once into images and
// kept until the settings, the size, the palette or the pixel ratio change; a frame copies the one,
// blends the bars in and lays the other on top. The bars are blended by hand: the raster painter
// hands every tall shape to a thread pool, whose round trip costs more than the bars themselves.

#include "audio/eq/EQSettings.h"

#include "ui/kit/Palette.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class EQCurveCanvas : public QWidget {
    Q_OBJECT
public:
    // Receives every edit: the band (0…9) and its new gain in dB, within the band gain range.
    using EditBand = std::function<void(int band, float gainDB)>;

    // `dbRange` is the gain at the top edge; its negative sits at the bottom edge.
    explicit EQCurveCanvas(float dbRange, QWidget* parent = nullptr);

    const EQSettings& settings() const { return m_settings; }
    // Repaints only when the settings differ from those drawn.
    void setSettings(const EQSettings& settings);
    const std::vector<float>& spectrum() const { return m_spectrum; }
    // Bar levels, normally 0…1, low frequencies first; empty draws no bars. Repaints only on a change.
    void setSpectrum(const std::vector<float>& levels);
    // None: the canvas only draws, and presses do nothing.
    void setOnEditBand(EditBand onEditBand) { m_onEditBand = std::move(onEditBand); }
    // The colour the canvas sits on, when its owner knows it is one solid colour: the canvas then
    // fills itself with it and is opaque, so its frames do not repaint what lies behind.
    void setBackdrop(QColor Palette::*role);

    // ---- Geometry, in widget coordinates --------------------------------------------------------
    // The plot's left edge (32 Hz) and its width (to 16 kHz).
    double plotLeft() const;
    double plotWidth() const;
    // The 0 dB line.
    double centreY() const;
    // Points per dB.
    double pointsPerDB() const;
    double yForGain(double gainDB) const;
    double xForFrequency(float frequency) const;
    // The gain under a y position, within the band gain range.
    float gainAtY(double y) const;
    // The band whose centre lies nearest `x` on the logarithmic axis; a tie goes to the lower band.
    int bandAtX(double x) const;

    // The number of points the response is evaluated at, and the rate it is evaluated for.
    static constexpr int responsePoints = 160;
    static constexpr float responseSampleRate = 48000.0f;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Redraws the two kept layers when what they show changed.
    void prepareLayers(const Palette& palette, qreal ratio);
    void paintGrid(QPainter& painter, const Palette& palette) const;
    void paintResponse(QPainter& painter, const Palette& palette) const;
    void paintHandles(QPainter& painter, const Palette& palette) const;
    void blendSpectrum(QImage& frame, const Palette& palette) const;
    void editAt(QPointF position);
    void claimWheel();
    void releaseWheel();

    float m_dbRange;
    EQSettings m_settings;
    std::vector<float> m_spectrum;
    EditBand m_onEditBand;
    bool m_claimsWheel = false;
    QColor Palette::*m_backdrop = nullptr;

    // What the kept layers were drawn for.
    struct LayerKey {
        QSize size;
        qreal ratio = 0.0;
        const Palette* palette = nullptr;
        EQSettings settings;
        bool operator==(const LayerKey&) const = default;
    };
    std::optional<LayerKey> m_layersDrawnFor;
    QImage m_under;
    QImage m_over;
    // The composed frame, kept so a frame writes into the memory of the previous one.
    QImage m_frame;
};
