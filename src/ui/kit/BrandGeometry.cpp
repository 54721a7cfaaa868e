// SPDX-License-Identifier: GPL-3.0-or-later
#include "BrandGeometry.h"

#include <algorithm>

namespace BrandGeometry {

QList<QPointF> points(const QRectF& rect, bool flipped)
{
    const qsizetype n = qsizetype(shape.size());
    const double midY = rect.center().y();
    const double amplitude = 0.34 * rect.height();
    QList<QPointF> result;
    result.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        // Point i sits at i/(n−1) of the width, so the first point lies on the left edge and the
        // last on the right; ten samples make steps of width/9.
        const double x = rect.left() + rect.width() * double(i) / double(n - 1);
        const double offset = shape[std::size_t(i)] * amplitude;
        // Subtracting in y-down coordinates keeps a positive sample above the middle.
        result.append(QPointF(x, flipped ? midY - offset : midY + offset));
    }
    return result;
}

QPainterPath cgPath(const QRectF& rect, bool flipped)
{
    const QList<QPointF> p = points(rect, flipped);
    QPainterPath path;
    const qsizetype n = p.size();
    if (n < 2)
        return path;
    constexpr double tangent = 0.125;
    path.moveTo(p[0]);
    for (qsizetype i = 0; i + 1 < n; ++i) {
        // The end points stand in for their missing neighbours, so the first and last tangents use
        // a one-sided chord.
        const QPointF& p0 = p[std::max<qsizetype>(i - 1, 0)];
        const QPointF& p1 = p[i];
        const QPointF& p2 = p[i + 1];
        const QPointF& p3 = p[std::min<qsizetype>(i + 2, n - 1)];
        // Each control point lies an eighth of the neighbours' chord from its end, so adjacent
        // segments share a tangent at every point.
        path.cubicTo(p1 + (p2 - p0) * tangent, p2 - (p3 - p1) * tangent, p2);
    }
    return path;
}

} // namespace BrandGeometry
