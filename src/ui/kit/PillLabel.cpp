// SPDX-License-Identifier: GPL-3.0-or-later
#include "PillLabel.h"

#include "KitFont.h"
#include "Palette.h"
#include "PointerHover.h"
#include "RoundedShape.h"
#include "Symbols.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace {

// These are pixel distances shared by sizeHint and paintEvent. The two must agree for the content
// to fit the fixed size.
constexpr qreal horizontalInset = 7.0;
constexpr qreal verticalInset = 3.0;
constexpr qreal glyphSize = 9.0;
constexpr qreal glyphSpacing = 4.0;

QFont textFont()
{
    return KitFont::system(10.0, QFont::Medium);
}

} // namespace

PillLabel::PillLabel(QString text, std::optional<QString> systemName, std::optional<QColor> tint,
                     bool isInteractive, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_systemName(std::move(systemName)), m_tint(std::move(tint)),
      m_interactive(isInteractive)
{
    // The callback only repaints. paintEvent reads the state back through isHovering. The hover's
    // QObject parent is this pill, so the two go together.
    m_hover = new PointerHover(*this, [this](bool) { update(); });
    // The size is fixed once from the text and glyph, since nothing changes them afterwards. For
    // example, a 40-pixel text with a glyph gives a width of 14 + 13 + 40 = 67.
    setFixedSize(sizeHint());
}

QSize PillLabel::sizeHint() const
{
    const QFontMetricsF metrics(textFont());
    const qreal glyph = m_systemName ? glyphSize + glyphSpacing : 0.0;
    const qreal contentHeight = std::max(metrics.height(), m_systemName ? glyphSize : 0.0);
    return QSize(int(std::ceil(2 * horizontalInset + glyph + metrics.horizontalAdvance(m_text))),
                 int(std::ceil(2 * verticalInset + contentHeight)));
}

void PillLabel::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    const bool hot = isHovering() && m_interactive;
    // A tint always wins over the hover brightening, so a tinted pill looks the same under the
    // pointer.
    const QColor foreground = m_tint.value_or(hot ? palette.textPrimary : palette.textSecondary);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const RoundedShape capsule = RoundedShape::capsule(QRectF(rect()));
    capsule.fill(painter, m_tint ? Palette::withOpacity(*m_tint, 0.13)
                          : hot  ? palette.surfaceHover
                                 : palette.canvasDeep);

    const QFontMetricsF metrics(textFont());
    const qreal textWidth = metrics.horizontalAdvance(m_text);
    const qreal contentWidth = (m_systemName ? glyphSize + glyphSpacing : 0.0) + textWidth;
    // The content is centred. With the fixed size this lands near horizontalInset, off only by the
    // rounding up in sizeHint.
    qreal x = (width() - contentWidth) / 2.0;
    if (m_systemName) {
        const QImage glyph = Symbols::image(*m_systemName, int(glyphSize), Symbols::Weight::semibold,
                                            foreground, painter.device()->devicePixelRatioF());
        // A glyph that fails to load is skipped, but its room is still kept, so the text stays
        // where sizeHint put it.
        if (!glyph.isNull())
            painter.drawImage(QPointF(x, (height() - glyphSize) / 2.0), glyph);
        x += glyphSize + glyphSpacing;
    }
    painter.setFont(textFont());
    painter.setPen(foreground);
    // The extra pixel keeps a fractional advance from clipping the last glyph.
    painter.drawText(QRectF(x, 0.0, textWidth + 1.0, height()), Qt::AlignLeft | Qt::AlignVCenter, m_text);

    // The border is stroked last, over the fill and the text edges.
    capsule.strokeBorder(painter, 1.0, m_tint ? Palette::withOpacity(*m_tint, 0.35) : palette.stroke);
}

bool PillLabel::isHovering() const
{
    return m_hover->isHovering();
}
