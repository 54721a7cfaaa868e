// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The product's mark is a ten-point audio wave. Its shape lives here so that the logo and the
// status-item image draw the same wave at any size.

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <array>

namespace BrandGeometry {

// The wave's samples, left to right; a positive sample lies above the middle.
inline constexpr std::array<double, 10> shape{0.62, 0.9, 0.68, 0.26, -0.02, -0.3, -0.42, -0.18, 0.28, 0.55};

// The ten wave points spread over `rect`: evenly from its left to its right edge, each sample
// moved from the vertical middle by sample·0.34·height. `flipped` is for y-down (view)
// coordinates, otherwise y grows upwards.
QList<QPointF> points(const QRectF& rect, bool flipped);

// A smooth path through those points: one cubic segment per neighbouring pair with tangents an
// eighth of the chord across the neighbours, flatter than the usual Catmull-Rom sixth.
QPainterPath cgPath(const QRectF& rect, bool flipped);

} // namespace BrandGeometry
