// SPDX-License-Identifier: GPL-3.0-or-later
#include "KitFont.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace {

QFont sized(QFont font, qreal pixelSize, QFont::Weight weight)
{
    font.setWeight(weight);
    if (pixelSize == std::floor(pixelSize)) {
        font.setPixelSize(int(pixelSize));
    } else {
        // A pixel size is whole in Qt; a fractional one goes through the point size at the
        // screen's logical resolution, which Qt turns back into the same pixel size when drawing.
        const QScreen* screen = QGuiApplication::primaryScreen();
        const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
        font.setPointSizeF(pixelSize * 72.0 / dpi);
    }
    return font;
}

} // namespace

QFont KitFont::system(qreal pixelSize, QFont::Weight weight)
{
    return sized(QGuiApplication::font(), pixelSize, weight);
}

QFont KitFont::monospaced(qreal pixelSize, QFont::Weight weight)
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), pixelSize, weight);
}
