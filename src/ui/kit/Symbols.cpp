// SPDX-License-Identifier: GPL-3.0-or-later
#include "Symbols.h"

#include <QCache>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRegularExpression>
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
    Symbols::Weight weight;
    QRgb colour;
    qreal devicePixelRatio;

    bool operator==(const RenderKey&) const = default;
};

size_t qHash(const RenderKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.name, key.pixelSize, int(key.weight), key.colour, key.devicePixelRatio);
}

// Sized in kilobytes of pixels: plenty for every glyph the views draw at both pixel ratios, and
// a bound when something asks for many sizes or colours.
QCache<RenderKey, QImage>& renderCache()
{
    static QCache<RenderKey, QImage> cache(8 * 1024);
    return cache;
}

// The glyph's file rewritten for a weight: every line's width scaled; at a heavier weight every
// filled shape also outlined in its own colour, which thickens it by as much as its lines grew.
QByteArray weighted(const QString& name, Symbols::Weight weight)
{
    QFile file(resourcePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString svg = QString::fromUtf8(file.readAll());
    const qreal scale = Symbols::strokeScale(weight);
    if (scale == 1.0)
        return svg.toUtf8();

    static const QRegularExpression strokeWidth(QStringLiteral(R"re(stroke-width="([0-9.]+)")re"));
    QString scaled;
    qsizetype at = 0;
    for (const QRegularExpressionMatch& match : strokeWidth.globalMatch(svg)) {
        scaled += svg.mid(at, match.capturedStart() - at);
        scaled += QStringLiteral(R"(stroke-width="%1")").arg(match.captured(1).toDouble() * scale);
        at = match.capturedEnd();
    }
    scaled += svg.mid(at);
    if (scale < 1.0)
        return scaled.toUtf8();

    // The files' lines are about 1.8 wide in a 24-unit square.
    const qreal outline = 1.8 * (scale - 1.0);
    static const QRegularExpression filledShape(
        QStringLiteral(R"re(<(path|circle|rect|ellipse|polygon)\b([^>]*?)/>)re"));
    QString result;
    at = 0;
    for (const QRegularExpressionMatch& match : filledShape.globalMatch(scaled)) {
        const QString attributes = match.captured(2);
        result += scaled.mid(at, match.capturedStart() - at);
        if (attributes.contains(QStringLiteral(R"(fill="#000")")) &&
            !attributes.contains(QStringLiteral("stroke=")))
            result += QStringLiteral(R"(<%1%2 stroke="#000" stroke-width="%3" stroke-linejoin="round"/>)")
                          .arg(match.captured(1), attributes, QString::number(outline));
        else
            result += match.captured(0);
        at = match.capturedEnd();
    }
    result += scaled.mid(at);
    return result.toUtf8();
}

QImage render(const QString& name, int pixelSize, Symbols::Weight weight, const QColor& colour,
              qreal devicePixelRatio)
{
    QSvgRenderer renderer(weighted(name, weight));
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

qreal Symbols::strokeScale(Weight weight)
{
    switch (weight) {
    case Weight::light:
        return 0.75;
    case Weight::regular:
        break;
    case Weight::medium:
        return 1.1;
    case Weight::semibold:
        return 1.2;
    case Weight::bold:
        return 1.35;
    }
    return 1.0;
}

QImage Symbols::image(const QString& name, int pixelSize, const QColor& colour, qreal devicePixelRatio)
{
    return image(name, pixelSize, Weight::regular, colour, devicePixelRatio);
}

QImage Symbols::image(const QString& name, int pixelSize, Weight weight, const QColor& colour,
                      qreal devicePixelRatio)
{
    if (pixelSize <= 0 || !std::isfinite(devicePixelRatio) || devicePixelRatio <= 0 || !has(name))
        return {};
    const RenderKey key{name, pixelSize, weight, colour.rgba(), devicePixelRatio};
    QCache<RenderKey, QImage>& cache = renderCache();
    if (const QImage* cached = cache.object(key))
        return *cached;
    QImage image = render(name, pixelSize, weight, colour, devicePixelRatio);
    if (image.isNull())
        return image;
    const int kilobytes = int(std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    cache.insert(key, new QImage(image), kilobytes);
    return image;
}

QPixmap Symbols::pixmap(const QString& name, int pixelSize, const QColor& colour, qreal devicePixelRatio)
{
    return pixmap(name, pixelSize, Weight::regular, colour, devicePixelRatio);
}

QPixmap Symbols::pixmap(const QString& name, int pixelSize, Weight weight, const QColor& colour,
                        qreal devicePixelRatio)
{
    return QPixmap::fromImage(image(name, pixelSize, weight, colour, devicePixelRatio));
}

QIcon Symbols::icon(const QString& name, int pixelSize, const QColor& colour)
{
    return icon(name, pixelSize, Weight::regular, colour);
}

QIcon Symbols::icon(const QString& name, int pixelSize, Weight weight, const QColor& colour)
{
    QIcon result;
    for (const qreal ratio : {1.0, 2.0}) {
        const QPixmap rendered = pixmap(name, pixelSize, weight, colour, ratio);
        if (!rendered.isNull())
            result.addPixmap(rendered);
    }
    return result;
}
