// SPDX-License-Identifier: GPL-3.0-or-later
#include "Symbols.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

// The resource initialiser lives in this static library; it has to be named outside any namespace.
static void initSymbolResources()
{
    Q_INIT_RESOURCE(symbols);
}

namespace {

const QString& resourceFolder()
{
    static const QString folder = [] {
        initSymbolResources();
        return QStringLiteral(":/symbols/");
    }();
    return folder;
}

QString resourcePath(const QString& name)
{
    return resourceFolder() + name + QStringLiteral(".svg");
}

struct RenderKey {
    QString name;
    int pixelSize;
    QRgb colour;
    qreal devicePixelRatio;

    bool operator==(const RenderKey&) const = default;
};

size_t qHash(const RenderKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.pixelSize, key.colour, key.devicePixelRatio);
}

// Sized in kilobytes of pixels: plenty for every glyph the views draw at both pixel ratios, and
// a bound when something asks for many sizes or colours.
QCache<RenderKey, QImage>& renderCache()
{
    static QCache<RenderKey, QImage> cache(8 * 1024);
    return cache;
}

QImage render(const QString& name, int pixelSize, const QColor& colour, qreal devicePixelRatio)
{
    QSvgRenderer renderer(resourcePath(name));
    if (!renderer.isValid())
        return {};
    const int side = std::max(1, int(std::lround(pixelSize * devicePixelRatio)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, side, side));
        // The glyphs are drawn in one flat colour; only their coverage counts, so the tint
        // replaces the colour and keeps the shape's alpha.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

} // namespace

bool Symbols::has(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && QFile::exists(resourcePath(name));
}

QStringList Symbols::names()
{
    QStringList result;
    const QStringList files =
        QDir(resourceFolder()).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (const QString& file : files)
        result.append(file.chopped(4));
    // Sorted by symbol name; the file names sort "waveform.path.svg" before "waveform.svg".
    result.sort();
    return result;
}

QImage Symbols::image(const QString& name, int pixelSize, const QColor& colour, qreal devicePixelRatio)
{
    if (pixelSize <= 0 || !std::isfinite(devicePixelRatio) || devicePixelRatio <= 0 || !has(name))
        return {};
    const RenderKey key{name, pixelSize, colour.rgba(), devicePixelRatio};
    QCache<RenderKey, QImage>& cache = renderCache();
    if (const QImage* cached = cache.object(key))
        return *cached;
    QImage image = render(name, pixelSize, colour, devicePixelRatio);
    if (image.isNull())
        return image;
    const int kilobytes = int(std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    cache.insert(key, new QImage(image), kilobytes);
    return image;
}

QPixmap Symbols::pixmap(const QString& name, int pixelSize, const QColor& colour, qreal devicePixelRatio)
{
    return QPixmap::fromImage(image(name, pixelSize, colour, devicePixelRatio));
}

QIcon Symbols::icon(const QString& name, int pixelSize, const QColor& colour)
{
    QIcon result;
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap rendered = pixmap(name, pixelSize, colour, ratio);
        if (!rendered.isNull())
            result.addPixmap(rendered);
    }
    return result;
}
