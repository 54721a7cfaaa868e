// SPDX-License-Identifier: GPL-3.0-or-later
#include "TrayIconImage.h"

#include <QPainter>

#include <cmath>
#include <numbers>

namespace {

// SourceIn keeps each pixel's alpha from the template and takes its colour from `colour`, so the
// shape becomes a one-colour silhouette with the template's soft edges.
QImage tinted(const QImage& templateImage, const QColor& colour)
{
    QImage image = templateImage.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), colour);
    return image;
}

} // namespace

QImage TrayIconImage::make(const QImage& templateImage, std::optional<QColor> trayForeground,
                           ThemedRoot::ColorScheme desktop)
{
    if (templateImage.isNull())
        return {};
    // A colour published by the tray is used as it is, with no outline.
    if (trayForeground)
        return tinted(templateImage, *trayForeground);

    const bool dark = desktop == ThemedRoot::ColorScheme::Dark;
    // The fill takes the tone that stands out on the desktop's scheme, and the outline takes the
    // opposite one: a dark desktop gives a light fill inside a dark outline.
    const QImage fill = tinted(templateImage, dark ? lightTone : darkTone);
    const QImage outline = tinted(templateImage, dark ? darkTone : lightTone);
    const qreal scale = templateImage.devicePixelRatio();
    // Shrunk by the outline's width so the outline stays inside the image's edges.
    const QSizeF logical = QSizeF(templateImage.size()) / scale;
    // The width is converted to logical units: at a ratio of 2, 1.5 template pixels become 0.75.
    const qreal inset = outlineWidth / scale;
    const QRectF glyph(inset, inset, logical.width() - 2 * inset, logical.height() - 2 * inset);

    QImage icon(templateImage.size(), QImage::Format_ARGB32_Premultiplied);
    icon.setDevicePixelRatio(scale);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The outline: the shape drawn around a circle of the outline's width, then the fill on top.
    constexpr int steps = 12;
    // Twelve copies of the outline shape, shifted every 30 degrees around a circle of radius
    // `inset`, thicken the shape by that much on every side.
    for (int i = 0; i < steps; ++i) {
        const qreal angle = 2 * std::numbers::pi * i / steps;
        painter.drawImage(glyph.translated(inset * std::cos(angle), inset * std::sin(angle)), outline);
    }
    painter.drawImage(glyph, fill);
    return icon;
}
