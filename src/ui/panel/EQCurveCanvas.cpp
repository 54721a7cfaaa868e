// SPDX-License-Identifier: GPL-3.0-or-later
#include "EQCurveCanvas.h"

#include "audio/eq/EQBands.h"
#include "audio/eq/EQCurve.h"
#include "ui/kit/Palette.h"
#include "ui/kit/ScrollRouter.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float firstFrequency = EQBands::frequencies.front();
constexpr float lastFrequency = EQBands::frequencies.back();
constexpr qreal handleDiameter = 7.0;
constexpr qreal handleRing = 1.4;

// The band's place on the axis, 0 at the first band and 1 at the last, in single precision as the
// band picking and the grid both use it.
float axisPosition(float frequency)
{
    return std::log(frequency / firstFrequency) / std::log(lastFrequency / firstFrequency);
}

} // namespace

EQCurveCanvas::EQCurveCanvas(float dbRange, QWidget* parent)
    : QWidget(parent), m_dbRange(dbRange), m_settings(EQSettings::flat())
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_responsePoints.reserve(responsePoints);
}

void EQCurveCanvas::setSettings(const EQSettings& settings)
{
    if (settings == m_settings)
        return;
    m_settings = settings;
    update();
}

void EQCurveCanvas::setSpectrum(const std::vector<float>& levels)
{
    if (levels == m_spectrum)
        return;
    // Assigned into the storage of the previous frame: the same bar count needs no new memory.
    m_spectrum.assign(levels.begin(), levels.end());
    update();
}

double EQCurveCanvas::centreY() const
{
    return height() / 2.0;
}

double EQCurveCanvas::pointsPerDB() const
{
    return (height() / 2.0) / double(m_dbRange);
}

double EQCurveCanvas::yForGain(double gainDB) const
{
    return centreY() - gainDB * pointsPerDB();
}

double EQCurveCanvas::xForFrequency(float frequency) const
{
    return width() * double(EQCurve::normalizedPosition(frequency));
}

float EQCurveCanvas::gainAtY(double y) const
{
    const float gain = float((centreY() - y) / pointsPerDB());
    return std::clamp(gain, EQBands::gainRange.lowerBound, EQBands::gainRange.upperBound);
}

int EQCurveCanvas::bandAtX(double x) const
{
    double t = width() > 0 ? x / width() : 0.0;
    if (!(t > 0.0))
        t = 0.0;
    else if (t > 1.0)
        t = 1.0;
    int best = 0;
    double bestDistance = std::numeric_limits<double>::max();
    for (int band = 0; band < EQBands::count; ++band) {
        const double distance = std::fabs(double(axisPosition(EQBands::frequencies[band])) - t);
        // Strictly smaller only: halfway between two bands belongs to the lower one.
        if (distance < bestDistance) {
            best = band;
            bestDistance = distance;
        }
    }
    return best;
}

void EQCurveCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintGrid(painter);
    paintSpectrum(painter);
    paintResponse(painter);
    paintHandles(painter);
}

void EQCurveCanvas::paintGrid(QPainter& painter) const
{
    const Palette& palette = Palette::of(this);
    const qreal w = width();
    const qreal h = height();

    QPainterPath levels;
    for (int db = -18; db <= 18; db += 6) {
        const qreal y = yForGain(db);
        levels.moveTo(0.0, y);
        levels.lineTo(w, y);
    }
    painter.strokePath(levels, QPen(palette.stroke, 0.5));

    QPainterPath bands;
    for (float frequency : EQBands::frequencies) {
        const qreal x = w * qreal(axisPosition(frequency));
        bands.moveTo(x, 0.0);
        bands.lineTo(x, h);
    }
    painter.strokePath(bands, QPen(Palette::withOpacity(palette.stroke, 0.55), 0.5));

    painter.setPen(QPen(palette.strokeStrong, 1.0));
    painter.drawLine(QPointF(0.0, centreY()), QPointF(w, centreY()));
}

void EQCurveCanvas::paintSpectrum(QPainter& painter) const
{
    const std::size_t n = m_spectrum.size();
    if (n == 0)
        return;
    const QColor accent = Palette::of(this).accent;
    const qreal h = height();
    const qreal slot = width() / qreal(n);
    const qreal barWidth = std::max(slot - 1.0, 1.0);
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < n; ++i) {
        const qreal level = m_spectrum[i];
        const qreal barHeight = level * h * 0.92;
        if (!(barHeight > 0.0))
            continue;
        painter.setBrush(Palette::withOpacity(accent, 0.13 + 0.1 * level));
        painter.drawRoundedRect(QRectF(qreal(i) * slot, h - barHeight, barWidth, barHeight), 0.8, 0.8);
    }
}

void EQCurveCanvas::paintResponse(QPainter& painter)
{
    const Palette& palette = Palette::of(this);
    const qreal w = width();
    const qreal y0 = centreY();
    const std::vector<float> response = EQCurve::response(m_settings, responseSampleRate, responsePoints);
    const qreal lastIndex = std::max(qreal(response.size()) - 1.0, 1.0);

    // Two extra points close the area along the 0 dB line; the stroke leaves them out.
    m_responsePoints.clear();
    m_responsePoints.append(QPointF(0.0, y0));
    for (std::size_t i = 0; i < response.size(); ++i) {
        const float db = std::clamp(response[i], -m_dbRange, m_dbRange);
        m_responsePoints.append(QPointF(qreal(i) / lastIndex * w, yForGain(db)));
    }
    m_responsePoints.append(QPointF(w, y0));

    QLinearGradient fill(0.0, 0.0, 0.0, height());
    fill.setColorAt(0.0, Palette::withOpacity(palette.warm, 0.22));
    fill.setColorAt(1.0, Palette::withOpacity(palette.warm, 0.02));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(m_responsePoints);

    QPen stroke(Palette::withOpacity(palette.warm, m_settings.isEnabled ? 1.0 : 0.35), 1.8, Qt::SolidLine,
                Qt::RoundCap, Qt::RoundJoin);
    stroke.setMiterLimit(10.0);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(m_responsePoints.constData() + 1, int(response.size()));
}

void EQCurveCanvas::paintHandles(QPainter& painter) const
{
    const Palette& palette = Palette::of(this);
    const QPen ring(Palette::withOpacity(palette.warm, m_settings.isEnabled ? 0.9 : 0.3), handleRing);
    const qreal ringRadius = (handleDiameter - handleRing) / 2.0;
    for (int band = 0; band < EQBands::count; ++band) {
        const float gain = std::size_t(band) < m_settings.gains.size() ? m_settings.gains[band] : 0.0f;
        const QPointF centre(xForFrequency(EQBands::frequencies[band]),
                             yForGain(std::clamp(gain, -m_dbRange, m_dbRange)));
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette.canvas);
        painter.drawEllipse(centre, handleDiameter / 2.0, handleDiameter / 2.0);
        painter.setPen(ring);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(centre, ringRadius, ringRadius);
    }
}

void EQCurveCanvas::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    editAt(event->position());
}

void EQCurveCanvas::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        editAt(event->position());
    if (rect().contains(event->position().toPoint()))
        claimWheel();
}

void EQCurveCanvas::enterEvent(QEnterEvent*)
{
    claimWheel();
}

void EQCurveCanvas::leaveEvent(QEvent*)
{
    releaseWheel();
}

void EQCurveCanvas::hideEvent(QHideEvent*)
{
    releaseWheel();
}

void EQCurveCanvas::editAt(QPointF position)
{
    if (!m_onEditBand)
        return;
    // Absolute values every time: the band can change in mid-drag as the pointer crosses the midpoint
    // between two bands.
    m_onEditBand(bandAtX(position.x()), gainAtY(position.y()));
}

void EQCurveCanvas::claimWheel()
{
    // The wheel does nothing here; claiming it only keeps the panel from scrolling under the curve.
    ScrollRouter::shared().beginHover(this, [](double) {});
    m_claimsWheel = true;
}

void EQCurveCanvas::releaseWheel()
{
    if (!m_claimsWheel)
        return;
    ScrollRouter::shared().setHandler(nullptr);
    m_claimsWheel = false;
}
