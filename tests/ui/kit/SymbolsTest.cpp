// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/kit/Symbols.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <limits>

namespace {

// Every symbol the views ask for, the transport symbols included.
const QStringList viewSymbols{
    "airplayaudio",
    "app.dashed",
    "arrow.counterclockwise",
    "arrow.triangle.branch",
    "bluetooth",
    "bolt.horizontal",
    "cable.connector",
    "chart.bar.fill",
    "checkmark",
    "checkmark.circle.fill",
    "chevron.down",
    "circle",
    "desktopcomputer",
    "display",
    "doc.text",
    "exclamationmark.triangle.fill",
    "eye.slash",
    "gearshape",
    "gearshape.fill",
    "hifispeaker",
    "info.circle",
    "laptopcomputer",
    "pin.fill",
    "power",
    "slider.vertical.3",
    "speaker.fill",
    "speaker.slash.fill",
    "speaker.wave.2",
    "speaker.wave.2.fill",
    "square.stack.3d.up",
    "tag",
    "waveform",
    "waveform.path",
    "waveform.slash",
};

// Tallies a rendered image's pixels by alpha: fully transparent, partly covered (antialiased
// edges) and fully opaque.
struct Coverage {
    int transparent = 0;
    int partial = 0;
    int opaque = 0;
};

Coverage coverage(const QImage& image)
{
    Coverage result;
    // Converting to non-premultiplied ARGB32 gives qAlpha a known pixel layout, whatever format
    // the image came in.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            // Each pixel is counted in exactly one bucket: alpha 0, alpha 255, or anything in
            // between.
            const int alpha = qAlpha(pixels.pixel(x, y));
            (alpha == 0 ? result.transparent : alpha == 255 ? result.opaque : result.partial)++;
        }
    }
    return result;
}

} // namespace

TEST(Symbols, EveryViewSymbolRendersAShape)
{
    // Each name in the list must be known, render at exactly 24×24, and look like a glyph rather
    // than a blank or filled square.
    for (const QString& name : viewSymbols) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(Symbols::has(name));
        const QImage image = Symbols::image(name, 24, Qt::white);
        ASSERT_EQ(image.size(), QSize(24, 24));
        const Coverage c = coverage(image);
        // A real glyph: some solid strokes, and empty space around them.
        EXPECT_GT(c.opaque, 10);
        // 24 * 24 / 5 is 115 of the 576 pixels, so more than a fifth of the image must stay empty.
        EXPECT_GT(c.transparent, 24 * 24 / 5);
    }
    // names() must equal the list in sorted order, so a symbol that no view uses, or one that a
    // view needs but is missing, fails here. Joining both lists with spaces prints them readably
    // when they differ.
    QStringList expected = viewSymbols;
    expected.sort();
    EXPECT_EQ(Symbols::names().join(' ').toStdString(), expected.join(' ').toStdString());
}

// The weights thin and thicken the glyph as the system font's symbol weights do: lines for every
// glyph, filled shapes only towards the heavy end.
TEST(Symbols, HeavierWeightsDrawMoreInk)
{
    // Takes the total alpha of a 48-point white render as the amount of ink.
    const auto ink = [](const QString& name, Symbols::Weight weight) {
        const QImage image = Symbols::image(name, 48, weight, Qt::white);
        long sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += qAlpha(image.pixel(x, y));
        return sum;
    };
    using W = Symbols::Weight;
    // Line glyphs must gain ink strictly at each step from light to bold.
    for (const QString& lines : {QStringLiteral("slider.vertical.3"), QStringLiteral("waveform.slash"),
                                 QStringLiteral("chevron.down")}) {
        SCOPED_TRACE(lines.toStdString());
        EXPECT_LT(ink(lines, W::light), ink(lines, W::regular));
        EXPECT_LT(ink(lines, W::regular), ink(lines, W::semibold));
        EXPECT_LT(ink(lines, W::semibold), ink(lines, W::bold));
    }
    const QString filled = QStringLiteral("exclamationmark.triangle.fill");
    // The filled triangle draws the same at light and regular and gains ink only from semibold on.
    EXPECT_EQ(ink(filled, W::light), ink(filled, W::regular));
    EXPECT_LT(ink(filled, W::regular), ink(filled, W::semibold));
    EXPECT_LT(ink(filled, W::semibold), ink(filled, W::bold));
    // The plain call is the regular weight; each weight is cached apart.
    EXPECT_EQ(Symbols::image(filled, 24, Qt::white), Symbols::image(filled, 24, W::regular, Qt::white));
    EXPECT_NE(Symbols::image(filled, 24, W::bold, Qt::white), Symbols::image(filled, 24, Qt::white));
}

TEST(Symbols, UnknownNamesAndSizesGiveNothing)
{
    // An empty name, an unknown name, a path-like name and a name with a file extension are all
    // rejected alike by has, image and icon.
    for (const QString& name : {QString(), QStringLiteral("no.such.symbol"),
                                QStringLiteral("../symbols/circle"), QStringLiteral("circle.svg")}) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(Symbols::has(name));
        EXPECT_TRUE(Symbols::image(name, 16, Qt::white).isNull());
        EXPECT_TRUE(Symbols::icon(name, 16, Qt::white).isNull());
    }
    // A size of zero or below, a ratio of zero and a NaN ratio each give a null image instead of a
    // render.
    EXPECT_TRUE(Symbols::image("circle", 0, Qt::white).isNull());
    EXPECT_TRUE(Symbols::image("circle", -3, Qt::white).isNull());
    EXPECT_TRUE(Symbols::image("circle", 16, Qt::white, 0.0).isNull());
    EXPECT_TRUE(Symbols::image("circle", 16, Qt::white, std::numeric_limits<qreal>::quiet_NaN()).isNull());
}

TEST(Symbols, TintCarriesTheRequestedColour)
{
    // Asked one after the other so that a cache keyed too loosely would hand back the first colour.
    const QColor teal(59, 224, 190);
    const QColor amber(255, 179, 92);
    // Half-transparent red checks that the requested alpha, not only the RGB values, limits the
    // glyph's opacity.
    const QColor translucent(255, 0, 0, 128);
    for (const QColor& colour : {teal, amber, translucent}) {
        SCOPED_TRACE(colour.name(QColor::HexArgb).toStdString());
        // A non-premultiplied copy lets the channels be compared directly with the requested
        // colour.
        const QImage image =
            Symbols::image("gearshape.fill", 32, colour).convertToFormat(QImage::Format_ARGB32);
        int drawn = 0;
        int maxAlpha = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                maxAlpha = std::max(maxAlpha, pixel.alpha());
                // Pixels below alpha 64 are skipped, because un-premultiplying such faint pixels
                // magnifies their rounding error in the colour channels.
                if (pixel.alpha() < 64)
                    continue;
                ++drawn;
                // Edge pixels lose a little precision to premultiplication.
                ASSERT_NEAR(pixel.red(), colour.red(), 4) << x << "," << y;
                ASSERT_NEAR(pixel.green(), colour.green(), 4) << x << "," << y;
                ASSERT_NEAR(pixel.blue(), colour.blue(), 4) << x << "," << y;
            }
        }
        EXPECT_GT(drawn, 100);
        // The most opaque pixel must match the colour's alpha: 255 for teal and amber, 128 for the
        // translucent red.
        EXPECT_NEAR(maxAlpha, colour.alpha(), 1);
    }
}

TEST(Symbols, DoubleRatioIsDrawnAtFullResolution)
{
    // Size 16 at ratio 2 gives 32×32 pixels tagged with ratio 2, which is 16×16 in
    // device-independent units.
    const QImage doubled = Symbols::image("speaker.wave.2", 16, Qt::white, 2.0);
    EXPECT_EQ(doubled.size(), QSize(32, 32));
    EXPECT_DOUBLE_EQ(doubled.devicePixelRatio(), 2.0);
    EXPECT_EQ(doubled.deviceIndependentSize(), QSizeF(16, 16));

    // Drawn from the vector at 32 pixels, not an enlarged 16-pixel image.
    QImage native = Symbols::image("speaker.wave.2", 32, Qt::white, 1.0);
    native.setDevicePixelRatio(2.0);
    EXPECT_EQ(doubled, native);
    // An upscaled 16-pixel render must differ from the doubled image, which shows the doubled
    // image is not produced by enlarging.
    QImage enlarged = Symbols::image("speaker.wave.2", 16, Qt::white, 1.0).scaled(32, 32);
    enlarged.setDevicePixelRatio(2.0);
    EXPECT_NE(doubled, enlarged);
}

TEST(Symbols, IconHoldsBothRatios)
{
    const QIcon icon = Symbols::icon("checkmark", 16, Qt::black);
    ASSERT_FALSE(icon.isNull());
    // The icon carries the 16-pixel image for ratio 1 and the 32-pixel one for ratio 2.
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
}
