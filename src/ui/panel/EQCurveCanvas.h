// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The graph in the middle of the equaliser editor: over a fixed decibel grid it draws the live
// spectrum of the application's audio as faint bars, the equaliser's magnitude response as a filled
// curve, and one handle per band at that band's own gain. A press or drag anywhere on it sets the
// band nearest the pointer (by logarithmic frequency) to the decibel value under the pointer; the
// scroll wheel over it is swallowed, so the panel behind does not scroll.
//
// It draws what it is given and keeps nothing else: its owner hands it the settings and the
// spectrum and turns each edit into an engine call. Geometry follows the widget's size:
//   y of a gain g = H/2 − g·(H/2)/dbRange, x of a frequency f = W·ln(f/32)/ln(16000/32).

#include "audio/eq/EQSettings.h"

#include <QPainterPath>
#include <QPolygonF>
#include <QWidget>

#include <functional>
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

    // ---- Geometry, in widget coordinates --------------------------------------------------------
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
    void paintGrid(QPainter& painter) const;
    void paintSpectrum(QPainter& painter) const;
    void paintResponse(QPainter& painter);
    void paintHandles(QPainter& painter) const;
    void editAt(QPointF position);
    void claimWheel();
    void releaseWheel();

    float m_dbRange;
    EQSettings m_settings;
    std::vector<float> m_spectrum;
    EditBand m_onEditBand;
    bool m_claimsWheel = false;
    // Reused from frame to frame so a repaint does not allocate per point.
    QPolygonF m_responsePoints;
};
