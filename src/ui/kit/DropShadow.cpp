// SPDX-License-Identifier: GPL-3.0-or-later
#include "DropShadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A blur radius spans about two standard deviations of the Gaussian.
std::vector<float> gaussianKernel(qreal radiusPixels)
{
    // sigma = radius/2, floored at 0.01, which makes the kernel practically a single tap; a radius
    // of 6 px gives sigma 3, reach 9 and 19 taps.
    const double sigma = std::max(radiusPixels / 2.0, 0.01);
    const int reach = int(std::ceil(3.0 * sigma));
    std::vector<float> kernel(std::size_t(2 * reach + 1));
    double sum = 0.0;
    for (int i = -reach; i <= reach; ++i) {
        const double w = std::exp(-(i * i) / (2.0 * sigma * sigma));
        kernel[std::size_t(i + reach)] = float(w);
        sum += w;
    }
    // Normalised to sum to 1, so an area fully covered keeps its alpha of 255.
    for (float& w : kernel)
        w = float(w / sum);
    return kernel;
}

// Blurs the alpha channel of a premultiplied single-colour image in place, rows then columns.
void blurAlpha(QImage& image, const std::vector<float>& kernel)
{
    const int reach = int(kernel.size() / 2);
    const int width = image.width();
    const int height = image.height();
    // Alpha is copied into floats, so fractions carry across both passes without rounding in
    // between.
    std::vector<float> alpha(std::size_t(width * height));
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[std::size_t(y * width + x)] = float(qAlpha(line[x]));
    }
    std::vector<float> pass(alpha.size());
    const auto convolve = [&](const std::vector<float>& in, std::vector<float>& out, int dx, int dy) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float sum = 0.0f;
                for (int k = -reach; k <= reach; ++k) {
                    const int sx = x + k * dx;
                    const int sy = y + k * dy;
                    // Taps beyond the image count as zero; the caller's margin keeps the shape far
                    // enough from the border that the fade is not cut off.
                    if (sx >= 0 && sx < width && sy >= 0 && sy < height)
                        sum += in[std::size_t(sy * width + sx)] * kernel[std::size_t(k + reach)];
                }
                out[std::size_t(y * width + x)] = sum;
            }
        }
    };
    // Horizontal into `pass`, then vertical back into `alpha`: a separable Gaussian with 2·reach+1
    // taps per pixel in each pass.
    convolve(alpha, pass, 1, 0);
    convolve(pass, alpha, 0, 1);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int a = std::clamp(int(std::lround(alpha[std::size_t(y * width + x)])), 0, 255);
            // Writes black with the blurred alpha; the tint pass below supplies the colour.
            line[x] = qRgba(0, 0, 0, a);
        }
    }
}

} // namespace

void DropShadow::paint(QPainter& painter, const QPainterPath& shape, const QColor& colour, qreal blurRadius,
                       QPointF offset)
{
    // An empty shape or a fully transparent colour draws nothing.
    if (shape.isEmpty() || colour.alpha() == 0)
        return;
    const qreal scale = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& world = painter.worldTransform();
    // The square root of |determinant| gives the world transform's area scale per axis, for
    // example 2 for a uniform 2× scale.
    const qreal worldScale = std::sqrt(std::abs(world.determinant()));
    const qreal pixelsPerUnit = scale * std::max(worldScale, 0.01);
    // A margin of twice the radius plus one, in shape units, holds the blur's tail of three
    // sigmas, that is 1.5 radii.
    const qreal margin = std::ceil(blurRadius * 2.0) + 1.0;
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin);

    // The mask covers the padded bounds in device pixels and is at least 1×1.
    QImage mask(std::max(1, int(std::ceil(bounds.width() * pixelsPerUnit))),
                std::max(1, int(std::ceil(bounds.height() * pixelsPerUnit))),
                QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::transparent);
    {
        QPainter maskPainter(&mask);
        maskPainter.setRenderHint(QPainter::Antialiasing);
        maskPainter.scale(pixelsPerUnit, pixelsPerUnit);
        maskPainter.translate(-bounds.topLeft());
        maskPainter.fillPath(shape, Qt::black);
    }
    // The radius is converted to device pixels, so the softness looks the same at any zoom or
    // screen density.
    blurAlpha(mask, gaussianKernel(blurRadius * pixelsPerUnit));
    {
        QPainter tint(&mask);
        // SourceIn keeps the blurred coverage and takes the colour, scaling the alpha by the
        // colour's own alpha.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(mask.rect(), colour);
    }
    // With this ratio, drawImage sizes the mask back to `bounds` in the painter's units.
    mask.setDevicePixelRatio(pixelsPerUnit);
    // The offset only moves where the shadow lands; the shape's area is not cut out, so the caller
    // draws the shape over it.
    painter.drawImage(bounds.topLeft() + offset, mask);
}
