// SPDX-License-Identifier: GPL-3.0-or-later
#include "EQCurveCanvas.h"

#include "audio/eq/EQBands.h"
#include "audio/eq/EQCurve.h"
#include "ui/kit/Palette.h"
#include "ui/kit/ScrollRouter.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr float firstFrequency = EQBands::frequencies.front();
constexpr float lastFrequency = EQBands::frequencies.back();
constexpr qreal handleDiameter = 7.0;
constexpr qreal handleRing = 1.4;
// The plot stands in from the canvas's sides by half a handle, so the handles of the first and the
// last band, whose centres lie on the plot's edges, show whole.
constexpr qreal plotInset = handleDiameter / 2.0;

// The band's place on the axis, 0 at the first band and 1 at the last, in single precision as the
// band picking and the grid both use it.
float axisPosition(float frequency)
{
    return std::log(frequency / firstFrequency) / std::log(lastFrequency / firstFrequency);
}

// x·a/255 on each of the four 8-bit channels of a premultiplied pixel, rounded.
quint32 scaled(quint32 pixel, quint32 alpha)
{
    quint32 redBlue = (pixel & 0xff00ff) * alpha;
    redBlue = ((redBlue + ((redBlue >> 8) & 0xff00ff) + 0x800080) >> 8) & 0xff00ff;
    quint32 alphaGreen = ((pixel >> 8) & 0xff00ff) * alpha;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0xff00ff) + 0x800080) & 0xff00ff00;
    return alphaGreen | redBlue;
}

// How much of the pixel [index, index + 1) lies inside [from, to).
qreal coverage(int index, qreal from, qreal to)
{
    return std::clamp(std::min(to, qreal(index + 1)) - std::max(from, qreal(index)), 0.0, 1.0);
}

// `colour` (unpremultiplied) laid over `rect` (in pixels) of a premultiplied image, source over.
// Only the pixels on the rect's edges are partly covered, so each row blends one colour across its
// inner pixels and works out coverage for its two ends alone.
void blendRect(QImage& image, const QRectF& rect, QRgb colour)
{
    const QRectF clipped = rect.intersected(QRectF(image.rect()));
    if (clipped.isEmpty())
        return;
    const quint32 source = qPremultiply(colour);
    const int left = int(std::floor(clipped.left()));
    const int right = int(std::ceil(clipped.right())) - 1;
    const int top = int(std::floor(clipped.top()));
    const int bottom = int(std::ceil(clipped.bottom())) - 1;
    const qreal leftCoverage = coverage(left, clipped.left(), clipped.right());
    const qreal rightCoverage = coverage(right, clipped.left(), clipped.right());
    const auto over = [](quint32& pixel, quint32 colour) {
        pixel = colour + scaled(pixel, 255 - qAlpha(colour));
    };
    const auto amount = [](qreal fraction) { return quint32(std::lround(255.0 * fraction)); };

    uchar* const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int y = top; y <= bottom; ++y) {
        const qreal rowCoverage = coverage(y, clipped.top(), clipped.bottom());
        auto* line = reinterpret_cast<quint32*>(bits + y * stride);
        over(line[left], scaled(source, amount(rowCoverage * leftCoverage)));
        if (right == left)
            continue;
        const quint32 inner = scaled(source, amount(rowCoverage));
        for (int x = left + 1; x < right; ++x)
            over(line[x], inner);
        over(line[right], scaled(source, amount(rowCoverage * rightCoverage)));
    }
}

} // namespace

EQCurveCanvas::EQCurveCanvas(float dbRange, QWidget* parent)
    : QWidget(parent), m_dbRange(dbRange), m_settings(EQSettings::flat())
{
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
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

double EQCurveCanvas::plotLeft() const
{
    return plotInset;
}

double EQCurveCanvas::plotWidth() const
{
    return std::max(width() - 2.0 * plotInset, 0.0);
}

double EQCurveCanvas::xForFrequency(float frequency) const
{
    return plotLeft() + plotWidth() * double(EQCurve::normalizedPosition(frequency));
}

float EQCurveCanvas::gainAtY(double y) const
{
    const float gain = float((centreY() - y) / pointsPerDB());
    return std::clamp(gain, EQBands::gainRange.lowerBound, EQBands::gainRange.upperBound);
}

int EQCurveCanvas::bandAtX(double x) const
{
    double t = plotWidth() > 0.0 ? (x - plotLeft()) / plotWidth() : 0.0;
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

void EQCurveCanvas::setBackdrop(QColor Palette::*role)
{
    m_backdrop = role;
    setAttribute(Qt::WA_OpaquePaintEvent, role != nullptr);
    m_layersDrawnFor.reset();
    update();
}

void EQCurveCanvas::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    const Palette& palette = Palette::of(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    prepareLayers(palette, ratio);

    if (m_frame.size() != m_under.size())
        m_frame = QImage(m_under.size(), QImage::Format_ARGB32_Premultiplied);
    m_frame.setDevicePixelRatio(ratio);
    std::memcpy(m_frame.bits(), m_under.constBits(), std::size_t(m_under.sizeInBytes()));
    blendSpectrum(m_frame, palette);
    {
        QPainter over(&m_frame);
        over.drawImage(QPointF(0.0, 0.0), m_over);
    }
    painter.drawImage(QPointF(0.0, 0.0), m_frame);
}

void EQCurveCanvas::prepareLayers(const Palette& palette, qreal ratio)
{
    LayerKey key{size(), ratio, &palette, m_settings};
    if (m_layersDrawnFor == key)
        return;
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    for (QImage* layer : {&m_under, &m_over}) {
        if (layer->size() != pixels)
            *layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        layer->setDevicePixelRatio(ratio);
        layer->fill(Qt::transparent);
    }
    if (m_backdrop)
        m_under.fill(palette.*m_backdrop);
    {
        QPainter under(&m_under);
        under.setRenderHint(QPainter::Antialiasing);
        paintGrid(under, palette);
    }
    {
        QPainter over(&m_over);
        over.setRenderHint(QPainter::Antialiasing);
        paintResponse(over, palette);
        paintHandles(over, palette);
    }
    m_layersDrawnFor = std::move(key);
}

void EQCurveCanvas::paintGrid(QPainter& painter, const Palette& palette) const
{
    const qreal left = plotLeft();
    const qreal w = plotWidth();
    const qreal h = height();

    QPainterPath levels;
    for (int db = -18; db <= 18; db += 6) {
        const qreal y = yForGain(db);
        levels.moveTo(left, y);
        levels.lineTo(left + w, y);
    }
    painter.strokePath(levels, QPen(palette.stroke, 0.5));

    QPainterPath bands;
    for (float frequency : EQBands::frequencies) {
        const qreal x = left + w * qreal(axisPosition(frequency));
        bands.moveTo(x, 0.0);
        bands.lineTo(x, h);
    }
    painter.strokePath(bands, QPen(Palette::withOpacity(palette.stroke, 0.55), 0.5));

    painter.setPen(QPen(palette.strokeStrong, 1.0));
    painter.drawLine(QPointF(left, centreY()), QPointF(left + w, centreY()));
}

void EQCurveCanvas::blendSpectrum(QImage& frame, const Palette& palette) const
{
    const std::size_t n = m_spectrum.size();
    if (n == 0)
        return;
    const qreal ratio = frame.devicePixelRatio();
    const qreal h = height();
    const qreal left = plotLeft();
    const qreal slot = plotWidth() / qreal(n);
    const qreal barWidth = std::max(slot - 1.0, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        const qreal level = m_spectrum[i];
        const qreal barHeight = level * h * 0.92;
        if (!(barHeight > 0.0))
            continue;
        // The bar's 0.8-point corners are left square: at a pixel or two they cannot be told apart,
        // and the edges keep their partial coverage.
        const QRectF bar((left + qreal(i) * slot) * ratio, (h - barHeight) * ratio, barWidth * ratio,
                         barHeight * ratio);
        const QColor colour = Palette::withOpacity(palette.accent, 0.13 + 0.1 * level);
        blendRect(frame, bar, colour.rgba());
    }
}

void EQCurveCanvas::paintResponse(QPainter& painter, const Palette& palette) const
{
    const qreal left = plotLeft();
    const qreal w = plotWidth();
    const qreal y0 = centreY();
    const std::vector<float> response = EQCurve::response(m_settings, responseSampleRate, responsePoints);
    const qreal lastIndex = std::max(qreal(response.size()) - 1.0, 1.0);

    // Two extra points close the area along the 0 dB line; the stroke leaves them out.
    QPolygonF points;
    points.reserve(qsizetype(response.size()) + 2);
    points.append(QPointF(left, y0));
    for (std::size_t i = 0; i < response.size(); ++i) {
        const float db = std::clamp(response[i], -m_dbRange, m_dbRange);
        points.append(QPointF(left + qreal(i) / lastIndex * w, yForGain(db)));
    }
    points.append(QPointF(left + w, y0));

    QLinearGradient fill(0.0, 0.0, 0.0, height());
    fill.setColorAt(0.0, Palette::withOpacity(palette.warm, 0.22));
    fill.setColorAt(1.0, Palette::withOpacity(palette.warm, 0.02));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPolygon(points);

    QPen stroke(Palette::withOpacity(palette.warm, m_settings.isEnabled ? 1.0 : 0.35), 1.8, Qt::SolidLine,
                Qt::RoundCap, Qt::RoundJoin);
    stroke.setMiterLimit(10.0);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(points.constData() + 1, int(response.size()));
}

void EQCurveCanvas::paintHandles(QPainter& painter, const Palette& palette) const
{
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
    ScrollRouter::shared().beginHover(this, [](const ScrollRouter::Delta&) {});
    m_claimsWheel = true;
}

void EQCurveCanvas::releaseWheel()
{
    if (!m_claimsWheel)
        return;
    ScrollRouter::shared().setHandler(nullptr);
    m_claimsWheel = false;
}
