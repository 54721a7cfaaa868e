// SPDX-License-Identifier: GPL-3.0-or-later
#include "EQCurveWell.h"

#include "EQCurveCanvas.h"
#include "ui/kit/InsetWell.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/Palette.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/RoundedShape.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// The well's corner radius, used both for the fill painted behind the canvas and for the border
// painted over it, so the two outlines coincide.
constexpr qreal wellRadius = 7.0;
// The canvas stands this many points in from the well's left and right edges and takes the well's
// full height.
constexpr int canvasInset = 2;
constexpr qreal hintPaddingX = 6.0;
constexpr qreal hintPaddingY = 2.0;
constexpr qreal hintLeading = 5.0;
constexpr qreal hintBottom = 4.0;
// The smallest scale the hint text is drawn at; hintRect and the fitted label in drawOverlay both
// use it, so the capsule and its text agree on where shrinking stops and cutting begins.
constexpr qreal hintMinimumScale = 0.8;

QFont hintFont()
{
    return KitFont::system(8.5, QFont::Medium);
}

} // namespace

// The overlay is created before the canvas is reparented here, so the canvas at first stacks above
// it; the raise below puts the border and the hint back on top.
EQCurveWell::EQCurveWell(EQCurveCanvas* canvas, int height, QWidget* parent)
    : QWidget(parent), m_canvas(canvas), m_overlay(new QWidget(this))
{
    m_canvas->setParent(this);
    // Behind the canvas is the well's fill, on the editor's own fill of the same colour.
    m_canvas->setBackdrop(&Palette::canvasDeep);
    // Presses fall through the overlay to the canvas, even on the hint capsule.
    m_overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The overlay has no painting of its own; the well paints it through eventFilter.
    m_overlay->installEventFilter(this);
    m_overlay->raise();
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void EQCurveWell::setHint(const QString& hint)
{
    // An unchanged hint keeps the cached overlay image, so a language change that leaves this text
    // the same costs no redraw.
    if (hint == m_hint)
        return;
    m_hint = hint;
    // Clearing the palette pointer makes paintOverlay rebuild the image on the next paint even
    // when the size and palette are unchanged.
    m_overlayPalette = nullptr;
    m_overlay->update();
}

QRectF EQCurveWell::hintRect() const
{
    const QFontMetricsF metrics(hintFont());
    // Room for the text is the width less the leading and the padding on both sides, clamped at
    // zero for a very narrow well.
    const qreal available = std::max(width() - 2 * hintLeading - 2 * hintPaddingX, 0.0);
    const qreal natural = metrics.horizontalAdvance(m_hint);
    // The capsule hugs the text as drawn: shrunk when it has to be, and cut when even that is not enough.
    const qreal scale = natural > available ? std::max(hintMinimumScale, available / natural) : 1.0;
    const qreal textWidth = std::min(natural * scale, available);
    const qreal capsuleHeight = metrics.height() * scale + 2 * hintPaddingY;
    // Anchored at the bottom-left: hintLeading from the left edge and hintBottom above the bottom
    // edge.
    return QRectF(hintLeading, height() - hintBottom - capsuleHeight, textWidth + 2 * hintPaddingX,
                  capsuleHeight);
}

void EQCurveWell::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    InsetWell::paintBehind(painter, QRectF(rect()), wellRadius, Palette::of(this));
}

void EQCurveWell::resizeEvent(QResizeEvent*)
{
    // The clamp keeps the width non-negative when the well is narrower than twice the inset.
    m_canvas->setGeometry(canvasInset, 0, std::max(width() - 2 * canvasInset, 0), height());
    // The overlay spans the whole well, so the border also lies over the inset strips beside the
    // canvas.
    m_overlay->setGeometry(rect());
}

bool EQCurveWell::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true consumes the overlay's paint event; every other event takes the default path.
    if (watched == m_overlay && event->type() == QEvent::Paint) {
        QPainter painter(m_overlay);
        paintOverlay(painter);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void EQCurveWell::paintOverlay(QPainter& painter)
{
    const Palette& palette = Palette::of(this);
    const qreal ratio = painter.device()->devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The image is rebuilt only when the palette, the pixel size or the pixel ratio changed;
    // otherwise each frame just copies it. At ratio 2, a 300 by 84 well needs a 600 by 168 image.
    if (m_overlayPalette != &palette || m_overlayImage.size() != pixels ||
        m_overlayImage.devicePixelRatio() != ratio) {
        m_overlayImage = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_overlayImage.setDevicePixelRatio(ratio);
        // A new QImage's pixels are uninitialised, so they are cleared before the border and hint
        // are drawn on them.
        m_overlayImage.fill(Qt::transparent);
        QPainter image(&m_overlayImage);
        drawOverlay(image);
        m_overlayPalette = &palette;
    }
    painter.drawImage(QPointF(0.0, 0.0), m_overlayImage);
}

void EQCurveWell::drawOverlay(QPainter& painter)
{
    const Palette& palette = Palette::of(this);
    InsetWell::paintOver(painter, QRectF(rect()), wellRadius, palette);
    if (m_hint.isEmpty())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = hintRect();
    // The capsule is 82% opaque in the well's own colour, so the curve shows faintly through it.
    RoundedShape::capsule(capsule).fill(painter, Palette::withOpacity(palette.canvasDeep, 0.82));
    painter.setPen(palette.textTertiary);
    // The text's box is the capsule less its horizontal padding, the same width hintRect computed
    // from.
    RoleLabel::paintFitted(painter, capsule.adjusted(hintPaddingX, 0.0, -hintPaddingX, 0.0), m_hint,
                           hintFont(), Qt::AlignLeft | Qt::AlignVCenter, hintMinimumScale);
}
