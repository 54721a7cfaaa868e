// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/LogoMark.h"

#include "ui/kit/BrandGeometry.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace {

// Compares a rectangle with an expected one field by field, each within the tolerance.
void expectRectNear(const QRectF& actual, const QRectF& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

// The pixel that holds `point` (rounding could pick a neighbour outside a sub-pixel-wide shape).
QPoint pixelAt(QPointF point)
{
    return QPoint(int(point.x()), int(point.y()));
}

QImage render(qreal size)
{
    // The image side is rounded up, so a fractional size such as 43.5 still fits in the image.
    const int side = int(std::ceil(size));
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    LogoMark::paint(painter, size);
    painter.end();
    return image;
}

} // namespace

TEST(LogoMark, SmallLogoKeepsTheLineWidthFloorAndDropsTheScale)
{
    const LogoMark::Layout layout = LogoMark::layout(24);
    expectRectNear(layout.waveRect, QRectF(3.48, 4.08, 17.04, 14.88));
    EXPECT_DOUBLE_EQ(layout.lineWidth, 1.3);
    EXPECT_FALSE(layout.showsScale);
    EXPECT_TRUE(layout.ticks.isEmpty());
    EXPECT_NEAR(layout.dot.width(), 3.24, 1e-9);
    EXPECT_NEAR(layout.dot.height(), 3.24, 1e-9);
    EXPECT_NEAR(layout.dot.center().x(), 18.63, 0.01);
    EXPECT_NEAR(layout.dot.center().y(), 10.10, 0.01);
    EXPECT_DOUBLE_EQ(layout.borderWidth, 0.5);
}

// The scale turns on at 44 points exactly, with one tick for each of the 10 wave points, and it is
// absent just below that size.
TEST(LogoMark, ScaleAppearsFrom44Points)
{
    EXPECT_TRUE(LogoMark::layout(44).showsScale);
    EXPECT_EQ(LogoMark::layout(44).ticks.size(), 10);
    EXPECT_FALSE(LogoMark::layout(43.9).showsScale);
    EXPECT_TRUE(LogoMark::layout(43.9).ticks.isEmpty());
}

// At 60 points each tick is 0.8 wide and as tall as the line width, 3.12, and its x matches its
// own wave point. The dot sits on the ninth wave point.
TEST(LogoMark, TicksSitUnderTheWavePoints)
{
    const LogoMark::Layout layout = LogoMark::layout(60);
    EXPECT_NEAR(layout.lineWidth, 3.12, 1e-9);
    ASSERT_EQ(layout.ticks.size(), 10);
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(layout.ticks[i].width(), 0.8, 1e-9);
        EXPECT_NEAR(layout.ticks[i].height(), 3.12, 1e-9);
        EXPECT_NEAR(layout.ticks[i].center().y(), 53.1, 1e-9);
        EXPECT_NEAR(layout.ticks[i].center().x(), layout.wavePoints[i].x(), 1e-9);
    }
    // The wave points are exactly those of BrandGeometry::points for the scaled rect (8.7, 10.2,
    // 42.6, 37.2).
    EXPECT_EQ(layout.wavePoints, BrandGeometry::points(QRectF(8.7, 10.2, 42.6, 37.2), true));
    EXPECT_NEAR(layout.dot.center().x(), layout.wavePoints[8].x(), 1e-9);
    EXPECT_NEAR(layout.dot.center().y(), layout.wavePoints[8].y(), 1e-9);
}

TEST(LogoMark, PaintsTheBrandColoursInsideRoundedCorners)
{
    const QImage image = render(60);
    const LogoMark::Layout layout = LogoMark::layout(60);

    // Outside the continuous corner nothing is drawn.
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(59, 59)), 0);

    // The dot's middle is the brand amber (1.0, 0.702, 0.361).
    const QColor dot = image.pixelColor(pixelAt(layout.dot.center()));
    EXPECT_NEAR(dot.red(), 255, 3);
    EXPECT_NEAR(dot.green(), 179, 3);
    EXPECT_NEAR(dot.blue(), 92, 3);

    // The ninth tick is amber over the dark plate; the others are a faint white.
    const QColor amberTick = image.pixelColor(pixelAt(layout.ticks[8].center()));
    // The ticks are sampled through pixelAt, because a tick 0.8 wide covers less than one pixel.
    const QColor whiteTick = image.pixelColor(pixelAt(layout.ticks[0].center()));
    EXPECT_GT(amberTick.red(), amberTick.blue() + 80);
    EXPECT_LT(std::abs(whiteTick.red() - whiteTick.blue()), 20);
    // The white tick is faint, yet its pixel is fully opaque, because it is drawn over the opaque
    // plate.
    EXPECT_EQ(whiteTick.alpha(), 255);

    // On the wave the teal (0.231, 0.878, 0.745) dominates.
    const QColor wave = image.pixelColor(pixelAt(layout.wavePoints[4]));
    // This is sampled on the fifth wave point, where the stroke passes exactly.
    EXPECT_GT(wave.green(), 180);
    EXPECT_GT(wave.green(), wave.red() + 100);
}

TEST(LogoMark, WidgetIsSquareOfItsSize)
{
    // markSize keeps the fractional size, while sizeHint and the widget's size round 43.5 up to
    // whole points. grab then checks that painting at that size yields an image.
    LogoMark mark(43.5);
    EXPECT_DOUBLE_EQ(mark.markSize(), 43.5);
    EXPECT_EQ(mark.sizeHint(), QSize(44, 44));
    EXPECT_EQ(mark.size(), QSize(44, 44));
    const QImage grabbed = mark.grab().toImage();
    EXPECT_FALSE(grabbed.isNull());
}
