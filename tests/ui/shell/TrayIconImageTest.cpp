// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/shell/TrayIconImage.h"

#include "settings/MenuBarIconStyle.h"
#include "ui/shell/BrandIconStyle.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace {

// The icon as a tray of `background` shows it.
QImage onTray(const QImage& icon, const QColor& background)
{
    QImage shown(icon.size(), QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(icon.devicePixelRatio());
    shown.fill(background);
    QPainter painter(&shown);
    painter.drawImage(QPoint(0, 0), QImage(icon).convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return shown;
}

// The share of the template's outline (its clearly opaque pixels beside clear ones) near which the
// icon differs from the tray's background by at least half the range of lightness: a shape reads
// when its edge does.
double visibleShare(const QImage& templateImage, const QImage& shown, const QColor& background)
{
    int shape = 0;
    int visible = 0;
    for (int y = 0; y < templateImage.height(); ++y) {
        for (int x = 0; x < templateImage.width(); ++x) {
            if (templateImage.pixelColor(x, y).alpha() < 128)
                continue;
            bool edge = false;
            for (const QPoint& step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                const QPoint beside = QPoint(x, y) + step;
                edge = edge || !templateImage.rect().contains(beside) ||
                       templateImage.pixelColor(beside).alpha() < 128;
            }
            if (!edge)
                continue;
            ++shape;
            // Around each shape pixel, as an outline shows the shape by its edge.
            bool seen = false;
            for (int dy = -2; dy <= 2 && !seen; ++dy) {
                for (int dx = -2; dx <= 2 && !seen; ++dx) {
                    const QPoint at(x + dx, y + dy);
                    if (shown.rect().contains(at))
                        seen = std::abs(shown.pixelColor(at).lightnessF() - background.lightnessF()) >= 0.5;
                }
            }
            visible += seen;
        }
    }
    return shape ? double(visible) / shape : 0.0;
}

// Panels come dark and light whatever the desktop's scheme says: without colours from the tray,
// the icon must show on both, for every style and either scheme.
TEST(TrayIconImage, WithoutTrayColoursTheIconShowsOnDarkAndLightPanels)
{
    const QColor panels[] = {QColor(32, 32, 36), QColor(240, 240, 240), Qt::black, Qt::white};
    for (MenuBarIconStyle style : allMenuBarIconStyles) {
        const QImage templateImage = BrandIcon::statusImage(brandIconStyle(style));
        for (auto scheme : {ThemedRoot::ColorScheme::Dark, ThemedRoot::ColorScheme::Light}) {
            const QImage icon = TrayIconImage::make(templateImage, std::nullopt, scheme);
            ASSERT_EQ(icon.size(), templateImage.size());
            for (const QColor& panel : panels) {
                EXPECT_GT(visibleShare(templateImage, onTray(icon, panel), panel), 0.9)
                    << rawValue(style).toStdString() << " scheme " << int(scheme) << " on "
                    << panel.name().toStdString();
            }
        }
    }
}

TEST(TrayIconImage, TheTraysOwnColourIsTheIconsColour)
{
    const QImage templateImage = BrandIcon::statusImage(BrandIcon::Style::brand);
    const QColor foreground(200, 120, 40);
    const QImage icon = TrayIconImage::make(templateImage, foreground, ThemedRoot::ColorScheme::Light)
                            .convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor pixel = icon.pixelColor(x, y);
            EXPECT_EQ(pixel.alpha(), templateImage.pixelColor(x, y).alpha());
            if (pixel.alpha() == 255) {
                ASSERT_EQ(pixel.rgb(), foreground.rgb()) << x << "," << y;
            }
        }
    }
}

} // namespace
