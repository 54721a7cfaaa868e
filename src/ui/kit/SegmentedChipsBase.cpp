// SPDX-License-Identifier: GPL-3.0-or-later
#include "SegmentedChipsBase.h"

#include "KitFont.h"
#include "Palette.h"
#include "RoundedShape.h"

#include <QFocusEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Pixel distances. The well's padding and the gap between chips are also where the focus ring is
// drawn.
constexpr qreal outerInset = 2.0;
constexpr qreal chipSpacing = 2.0;
constexpr qreal chipHorizontalInset = 8.0;
constexpr qreal chipVerticalInset = 4.0;

QFont titleFont()
{
    return KitFont::system(10.0, QFont::Medium);
}

} // namespace

// StrongFocus lets both Tab and a click give focus. The size is fixed because setTitles pins it to
// the size hint.
SegmentedChipsBase::SegmentedChipsBase(QWidget* parent) : QWidget(parent), m_focusRing(this)
{
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The widget's size follows its titles, so it is resized on every change of titles.
void SegmentedChipsBase::setTitles(QStringList titles)
{
    m_titles = std::move(titles);
    setFixedSize(sizeHint());
    update();
}

// Changing nothing skips the repaint. An index of -1 shows no chip as selected.
void SegmentedChipsBase::setSelectedIndex(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    update();
}

// Chips run left to right at the same height, each as wide as its title plus 8 on either side,
// with 2 between them. For titles 30 and 40 wide, the rectangles start at x = 2 (width 46) and x =
// 50 (width 56).
std::vector<QRectF> SegmentedChipsBase::chipRects() const
{
    const QFontMetricsF metrics(titleFont());
    const qreal chipHeight = metrics.height() + 2 * chipVerticalInset;
    std::vector<QRectF> rects;
    qreal x = outerInset;
    for (const QString& title : m_titles) {
        const qreal chipWidth = metrics.horizontalAdvance(title) + 2 * chipHorizontalInset;
        rects.emplace_back(x, outerInset, chipWidth, chipHeight);
        x += chipWidth + chipSpacing;
    }
    return rects;
}

// In the example above the right edge is 106, so the hint is 108 wide. With no titles it is 4
// wide.
QSize SegmentedChipsBase::sizeHint() const
{
    const std::vector<QRectF> rects = chipRects();
    const qreal chipHeight = QFontMetricsF(titleFont()).height() + 2 * chipVerticalInset;
    const qreal right = rects.empty() ? outerInset : rects.back().right();
    return QSize(int(std::ceil(right + outerInset)), int(std::ceil(chipHeight + 2 * outerInset)));
}

void SegmentedChipsBase::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The well fills the whole widget and the chips are painted over it. Its border is stroked
    // last, so it lies above every fill.
    const RoundedShape well = RoundedShape::continuous(QRectF(rect()), 7.0);
    well.fill(painter, palette.canvasDeep);

    painter.setFont(titleFont());
    const std::vector<QRectF> rects = chipRects();
    for (int i = 0; i < int(rects.size()); ++i) {
        const bool selected = i == m_selected;
        if (selected)
            RoundedShape::continuous(rects[std::size_t(i)], 5.0).fill(painter, palette.accent);
        // The selected title takes the well's colour, so that it reads on the accent fill.
        painter.setPen(selected ? palette.canvasDeep : palette.textSecondary);
        painter.drawText(rects[std::size_t(i)], Qt::AlignCenter, m_titles[i]);
    }
    well.strokeBorder(painter, 1.0, palette.stroke);
    // m_focused is -1 until a press or keyboard focus sets it, and then no ring is drawn.
    if (m_focused >= 0 && m_focused < int(rects.size()))
        // Around the chip, in the gap and the inset beside it, so it shows on the chosen chip's fill.
        m_focusRing.paint(
            painter, RoundedShape::continuous(rects[std::size_t(m_focused)].adjusted(-outerInset, -outerInset,
                                                                                     outerInset, outerInset),
                                              7.0));
}

// Returns -1 for any point in the gaps or the outer inset.
int SegmentedChipsBase::chipAt(QPointF position) const
{
    const std::vector<QRectF> rects = chipRects();
    for (int i = 0; i < int(rects.size()); ++i) {
        if (rects[std::size_t(i)].contains(position))
            return i;
    }
    return -1;
}

// A press only records the chip and moves the ring to it. The choice itself waits for the release.
void SegmentedChipsBase::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton ? chipAt(event->position()) : -1;
    if (m_pressed >= 0) {
        m_focused = m_pressed;
        update();
    }
}

// A mouse focus keeps the ring where the press put it. With nothing selected, the ring starts on
// the first chip.
void SegmentedChipsBase::focusInEvent(QFocusEvent* event)
{
    // Reached by the keyboard, the ring starts on the chosen chip.
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        m_focused = std::max(m_selected, 0);
    QWidget::focusInEvent(event);
}

// The arrow keys move only the ring, stopping at either end without wrapping. Activation is
// checked against the chip count because the ring's index can lie outside it.
void SegmentedChipsBase::keyPressEvent(QKeyEvent* event)
{
    const int count = int(m_titles.size());
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        m_focused = std::max(m_focused - 1, 0);
        update();
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        m_focused = std::min(m_focused + 1, count - 1);
        update();
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_focused >= 0 && m_focused < count)
            chipClicked(m_focused);
        break;
    // Other keys, Tab among them, go on to QWidget unaccepted.
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// The pressed chip is cleared first. A click needs the left button released over the same chip
// that was pressed, so dragging off the chip cancels it.
void SegmentedChipsBase::mouseReleaseEvent(QMouseEvent* event)
{
    const int pressed = m_pressed;
    m_pressed = -1;
    if (event->button() == Qt::LeftButton && pressed >= 0 && chipAt(event->position()) == pressed)
        chipClicked(pressed);
}
