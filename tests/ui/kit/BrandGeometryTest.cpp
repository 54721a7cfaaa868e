// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/BrandGeometry.h"

#include <gtest/gtest.h>

namespace {

// The box is 90 wide and 100 tall, so ten points sit 10 apart from x 0 to x 90, and the vertical
// middle is at y 50.
const QRectF box(0, 0, 90, 100);

// A tolerance of 1e-9 on each coordinate absorbs floating-point rounding in the geometry, which an
// exact comparison would not.
void expectNear(QPointF actual, QPointF expected)
{
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
}

} // namespace

// Passing true subtracts the scaled shape value from the middle, so positive values land above it
// in y-down coordinates; false mirrors them below.
TEST(BrandGeometry, PointsSpanTheRectangleWithPositiveSamplesAbove)
{
    const QList<QPointF> down = BrandGeometry::points(box, true);
    const QList<QPointF> up = BrandGeometry::points(box, false);
    ASSERT_EQ(down.size(), 10);
    ASSERT_EQ(up.size(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(down[i].x(), 10.0 * i, 1e-9);
        EXPECT_NEAR(up[i].x(), 10.0 * i, 1e-9);
        EXPECT_NEAR(down[i].y(), 50.0 - BrandGeometry::shape[std::size_t(i)] * 34.0, 1e-9);
        EXPECT_NEAR(up[i].y(), 50.0 + BrandGeometry::shape[std::size_t(i)] * 34.0, 1e-9);
    }
    // With shape[0] at 0.62, 50 − 0.62 × 34 = 28.92; shape[6] is −0.42, so it lands below the
    // middle at 50 + 14.28 = 64.28.
    EXPECT_NEAR(down[0].y(), 28.92, 1e-9);
    EXPECT_NEAR(down[6].y(), 64.28, 1e-9);
    EXPECT_NEAR(up[0].y(), 71.08, 1e-9);
}

TEST(BrandGeometry, PointsFollowTheRectanglesOrigin)
{
    // Moving the rectangle to (5, 20) moves the middle to y 20 + 100 / 2 = 70 and the points to x
    // 5 through 5 + 9 × 10 = 95.
    const QList<QPointF> shifted = BrandGeometry::points(QRectF(5, 20, 90, 100), true);
    expectNear(shifted[0], QPointF(5, 70 - 0.62 * 34));
    expectNear(shifted[9], QPointF(95, 70 - 0.55 * 34));
}

TEST(BrandGeometry, PathIsOneCubicPerNeighbourPairWithEighthTangents)
{
    const QList<QPointF> p = BrandGeometry::points(box, true);
    const QPainterPath path = BrandGeometry::cgPath(box, true);
    // One moveTo, then nine cubic segments that each add three elements: 1 + 27 = 28.
    ASSERT_EQ(path.elementCount(), 1 + 9 * 3);
    EXPECT_TRUE(path.elementAt(0).isMoveTo());
    expectNear(path.elementAt(0), p[0]);

    // Segment i starts at element 1 + 3i: two control points, then its end point.
    const auto control1 = [&](int i) { return QPointF(path.elementAt(1 + 3 * i)); };
    const auto control2 = [&](int i) { return QPointF(path.elementAt(2 + 3 * i)); };
    const auto end = [&](int i) { return QPointF(path.elementAt(3 + 3 * i)); };
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        // Only the first element of each segment has the curve type; the two after it are data
        // elements.
        EXPECT_EQ(path.elementAt(1 + 3 * i).type, QPainterPath::CurveToElement);
        expectNear(end(i), p[i + 1]);
    }

    // At the ends the missing neighbour is the end point itself.
    expectNear(control1(0), p[0] + (p[1] - p[0]) / 8);
    // Each tangent is an eighth of the difference between a point's two neighbours; at either end,
    // the missing neighbour is replaced by the end point itself.
    expectNear(control2(0), p[1] - (p[2] - p[0]) / 8);
    // Segment 4 is interior, so both of its tangents use true neighbours on each side.
    expectNear(control1(4), p[4] + (p[5] - p[3]) / 8);
    expectNear(control2(4), p[5] - (p[6] - p[4]) / 8);
    expectNear(control1(8), p[8] + (p[9] - p[7]) / 8);
    expectNear(control2(8), p[9] - (p[9] - p[8]) / 8);
}
