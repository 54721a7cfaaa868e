// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/RoundedShape.h"

#include "KitWidgetTesting.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

TEST(RoundedShape, ContinuousCornersBlendInFurtherAlongTheEdgesThanCircularOnes)
{
    const QPainterPath path = RoundedShape::continuous(QRectF(0, 0, 100, 60), 10).path();
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 100, 60));
    EXPECT_TRUE(path.contains(QPointF(50, 30)));
    EXPECT_FALSE(path.contains(QPointF(0.5, 0.5)));
    // The curve leaves the edge 1.53 radii from the corner and bends in more gently than a circle:
    // 8 points from the corner a circular corner is 0.20 deep, the continuous one 0.33.
    EXPECT_TRUE(path.contains(QPointF(16.0, 0.1)));
    EXPECT_FALSE(path.contains(QPointF(8.0, 0.27)));
    EXPECT_TRUE(path.contains(QPointF(8.0, 0.4)));
    EXPECT_FALSE(path.contains(QPointF(99.73, 52.0)));
    EXPECT_TRUE(path.contains(QPointF(99.6, 52.0)));
}

TEST(RoundedShape, ShapesTooSmallForTheirCornersStayClosedAndFilled)
{
    for (const RoundedShape& shape :
         {RoundedShape::continuous(QRectF(0, 0, 11, 9), 5),
          RoundedShape::continuous(QRectF(0, 0, 10, 10), 40), RoundedShape::capsule(QRectF(0, 0, 30, 5))}) {
        const QPainterPath path = shape.path();
        EXPECT_EQ(path.boundingRect(), shape.rect());
        EXPECT_TRUE(path.contains(shape.rect().center()));
    }
    EXPECT_TRUE(RoundedShape::capsule(QRectF(0, 0, 0, 5)).path().isEmpty());
}

TEST(RoundedShape, ABorderLiesWhollyInsideTheOutline)
{
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        RoundedShape::continuous(QRectF(0, 0, 40, 20), 6).strokeBorder(painter, 1.0, Qt::white);
    }
    // The 1-point line covers the outermost row and column exactly, at full strength.
    EXPECT_EQ(image.pixelColor(20, 0), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(20, 1).alpha(), 0);
    EXPECT_EQ(image.pixelColor(20, 19), QColor(Qt::white));
}

} // namespace
