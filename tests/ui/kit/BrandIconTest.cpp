// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/BrandIcon.h"

#include "ui/kit/Symbols.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A template is black wherever it is drawn: only its alpha varies.
void expectMonochromeTemplate(const QImage& image)
{
    ASSERT_FALSE(image.isNull());
    // ARGB32 is not premultiplied, so a black pixel reads as zero in every colour channel whatever
    // its alpha.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    int covered = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QRgb pixel = pixels.pixel(x, y);
            if (qAlpha(pixel) == 0)
                continue;
            ++covered;
            // OR-ing the three channels gives zero only when each channel is zero.
            ASSERT_EQ(qRed(pixel) | qGreen(pixel) | qBlue(pixel), 0) << "at " << x << "," << y;
        }
    }
    // The image must be neither blank nor fully covered.
    EXPECT_GT(covered, 0);
    EXPECT_LT(covered, pixels.width() * pixels.height());
}

// 36 × 36 pixels at a device pixel ratio of 2 make an 18 × 18 point image.
void expectStatusSized(const QImage& image)
{
    EXPECT_EQ(image.size(), QSize(36, 36));
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 2.0);
    EXPECT_EQ(image.deviceIndependentSize(), QSizeF(18, 18));
}

bool samePixels(const QImage& a, const QImage& b)
{
    // Both images are converted to one format first, because QImage equality fails on a format
    // difference even when the pixels match.
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

TEST(BrandIcon, EveryStyleIsAnEighteenPointTemplate)
{
    // Every style in allStyles must give an 18-point monochrome template.
    for (const BrandIcon::Style style : BrandIcon::allStyles) {
        SCOPED_TRACE(int(style));
        const QImage image = BrandIcon::statusImage(style);
        expectStatusSized(image);
        expectMonochromeTemplate(image);
    }
}

TEST(BrandIcon, StylesDrawTheirOwnImage)
{
    // The brand style draws the same pixels as the brand template at 18 points.
    EXPECT_TRUE(samePixels(BrandIcon::statusImage(BrandIcon::Style::brand), BrandIcon::brandTemplate(18)));
    const struct {
        BrandIcon::Style style;
        const char* symbol;
    } symbolStyles[] = {
        {BrandIcon::Style::speaker, "speaker.wave.2.fill"},
        {BrandIcon::Style::waveform, "waveform"},
        {BrandIcon::Style::equalizer, "chart.bar.fill"},
    };
    for (const auto& [style, symbol] : symbolStyles) {
        SCOPED_TRACE(symbol);
        // Each symbol style draws its symbol at 18 points in black at ratio 2.
        EXPECT_TRUE(samePixels(BrandIcon::statusImage(style), Symbols::image(symbol, 18, Qt::black, 2.0)));
        // This check proves the symbol was actually found and did not fall back to the brand mark.
        EXPECT_FALSE(samePixels(BrandIcon::statusImage(style), BrandIcon::brandTemplate(18)));
    }
}

TEST(BrandIcon, MissingSymbolFallsBackToTheBrandMark)
{
    // No symbol has this name, so the template has nothing to draw but the brand mark.
    const QImage image = BrandIcon::symbolTemplate(QStringLiteral("no.such.symbol"), 18);
    expectStatusSized(image);
    EXPECT_TRUE(samePixels(image, BrandIcon::brandTemplate(18)));
}

TEST(BrandIcon, BrandTemplateDrawsTheWaveUpright)
{
    const QImage image = BrandIcon::brandTemplate(18).convertToFormat(QImage::Format_ARGB32);
    expectStatusSized(image);
    // The dot centre (14.4, 11.02) in y-up points is pixel (28.8, 13.96) in the y-down bitmap;
    // its mirror image across the middle must stay empty.
    EXPECT_EQ(qAlpha(image.pixel(28, 13)), 255);
    // Row 22 mirrors row 13 across the middle of 36 rows (35 − 13), so an empty row 22 shows the
    // wave is not drawn upside down.
    EXPECT_EQ(qAlpha(image.pixel(28, 22)), 0);
    // The wave's first point, (1.89, 11.28) in y-up points, lies under the 1.98-point stroke.
    EXPECT_GT(qAlpha(image.pixel(4, 13)), 128);
    // The mirror of the wave's first point must also stay empty.
    EXPECT_EQ(qAlpha(image.pixel(4, 22)), 0);
}

TEST(BrandIcon, BrandTemplateRefusesUnusableSizes)
{
    // The cases are zero, negative, below one pixel (0.4 × 2 = 0.8), not a number, infinite, and
    // far too large for a bitmap; each must give a null image.
    for (const qreal size : {0.0, -4.0, 0.4, std::numeric_limits<qreal>::quiet_NaN(),
                             std::numeric_limits<qreal>::infinity(), 1e12}) {
        SCOPED_TRACE(size);
        EXPECT_TRUE(BrandIcon::brandTemplate(size).isNull());
    }
    // A usable size still draws: 32 points at ratio 2 give 64 pixels.
    EXPECT_EQ(BrandIcon::brandTemplate(32).size(), QSize(64, 64));
}
