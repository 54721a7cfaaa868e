// SPDX-License-Identifier: GPL-3.0-or-later
#include "AppIconView.h"

#include "ui/kit/Palette.h"
#include "ui/kit/RoundedShape.h"
#include "ui/kit/Symbols.h"

#include <QIcon>
#include <QPainter>

namespace {

// The corner radius of the frame and the placeholder fill; a dimmed icon is painted at 55% opacity
// throughout.
constexpr qreal cornerRadius = 6.0;
constexpr qreal dimmedOpacity = 0.55;

} // namespace

AppIconView::AppIconView(const AppIcon& icon, QWidget* parent) : QWidget(parent)
{
    setFixedSize(side, side);
    setIcon(icon);
}

// A theme-name icon is looked up in the desktop's icon theme; any other kind passes its value
// straight to QIcon. A null icon or a failed lookup gives a null pixmap, which makes paintEvent
// draw the placeholder.
QPixmap AppIconView::imageFor(const AppIcon& icon, int pixels)
{
    if (icon.isNull())
        return {};
    const QIcon found =
        icon.kind == AppIcon::Kind::ThemeName ? QIcon::fromTheme(icon.value) : QIcon(icon.value);
    if (found.isNull())
        return {};
    return found.pixmap(QSize(pixels, pixels));
}

void AppIconView::setIcon(const AppIcon& icon)
{
    // Skips only when the icon is unchanged and its image was found; the same icon with no image
    // is looked up again.
    if (icon == m_icon && !m_image.isNull())
        return;
    m_icon = icon;
    // Looked up once per icon, at twice the size so it stays sharp on a dense screen.
    m_image = imageFor(icon, 2 * side);
    update();
}

void AppIconView::setDimmed(bool dimmed)
{
    if (dimmed == m_dimmed)
        return;
    m_dimmed = dimmed;
    update();
}

void AppIconView::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The opacity also covers the border stroked after restore, so a dimmed row fades as a whole.
    painter.setOpacity(m_dimmed ? dimmedOpacity : 1.0);
    const QRectF frame(0, 0, side, side);
    const RoundedShape shape = RoundedShape::continuous(frame, cornerRadius);
    painter.save();
    painter.setClipPath(shape.path());
    if (!m_image.isNull()) {
        // The image keeps its aspect ratio and is centred; for example, a 52×40 image fits to
        // 26×20 and is drawn at y = 3.
        QSizeF fitted = QSizeF(m_image.size()).scaled(frame.size(), Qt::KeepAspectRatio);
        painter.drawPixmap(QRectF(QPointF((side - fitted.width()) / 2, (side - fitted.height()) / 2), fitted),
                           m_image, QRectF(m_image.rect()));
    } else {
        shape.fill(painter, palette.surfaceRaised);
        const int glyph = 10;
        painter.drawPixmap(
            QPointF((side - glyph) / 2.0, (side - glyph) / 2.0),
            Symbols::pixmap(QStringLiteral("app.dashed"), glyph, palette.textTertiary, devicePixelRatioF()));
    }
    // Restored before the border so the stroke is not drawn under the shape's clip.
    painter.restore();
    shape.strokeBorder(painter, 1.0, palette.stroke);
}
