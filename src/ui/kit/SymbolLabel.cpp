// SPDX-License-Identifier: GPL-3.0-or-later
#include "SymbolLabel.h"

#include "RoundedShape.h"
#include "Symbols.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

// The frame defaults to the glyph's own square, e.g. glyphSize 12 gives a fixed 12 by 12 widget.
SymbolLabel::SymbolLabel(QString systemName, int glyphSize, Role role, QWidget* parent)
    : SymbolLabel(std::move(systemName), glyphSize, role, QSize(glyphSize, glyphSize), parent)
{
}

SymbolLabel::SymbolLabel(QString systemName, int glyphSize, Role role, QSize frame, QWidget* parent)
    : QWidget(parent), m_systemName(std::move(systemName)), m_glyphSize(glyphSize), m_role(role),
      m_frame(frame), m_focusRing(this)
{
    setFixedSize(frame);
}

void SymbolLabel::setTapAction(std::function<void()> action)
{
    m_tap = std::move(action);
    // Only a label with an action is reachable by Tab; setting an empty function takes it back out
    // of the focus chain.
    setFocusPolicy(m_tap ? Qt::TabFocus : Qt::NoFocus);
}

void SymbolLabel::setSystemName(const QString& systemName)
{
    if (systemName == m_systemName)
        return;
    m_systemName = systemName;
    update();
}

void SymbolLabel::setRole(Role role)
{
    if (role == m_role)
        return;
    m_role = role;
    update();
}

void SymbolLabel::setWeight(Symbols::Weight weight)
{
    if (weight == m_weight)
        return;
    m_weight = weight;
    update();
}

void SymbolLabel::setOpacity(qreal opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

QColor SymbolLabel::glyphColor() const
{
    return Palette::of(this).*m_role;
}

void SymbolLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Rendered at the painter's device pixel ratio; Symbols caches by name, size, weight, colour
    // and ratio, so a repaint with the same look is a cache lookup.
    const QImage glyph = Symbols::image(m_systemName, m_glyphSize, m_weight, glyphColor(),
                                        painter.device()->devicePixelRatioF());
    // A missing glyph paints nothing at all, the focus ring included.
    if (glyph.isNull())
        return;
    painter.setOpacity(m_opacity);
    // Centred in the frame: a 12 px glyph in a 26 px frame sits at offset 7 on both axes.
    painter.drawImage(QPointF((width() - m_glyphSize) / 2.0, (height() - m_glyphSize) / 2.0), glyph);
    // Opacity is reset so the focus ring is not faded along with the glyph.
    painter.setOpacity(1.0);
    m_focusRing.paint(painter, RoundedShape::continuous(QRectF(rect()), 3.0));
}

void SymbolLabel::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (m_tap && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        event->accept();
        m_tap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Accepting the press is what routes the matching release here; without an action, or for another
// button, the press goes on to the parent widget.
void SymbolLabel::mousePressEvent(QMouseEvent* event)
{
    if (m_tap && event->button() == Qt::LeftButton)
        event->accept();
    else
        event->ignore();
}

void SymbolLabel::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_tap || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Releasing outside the label after pressing on it cancels the tap, as with a button.
    if (rect().contains(event->position().toPoint()))
        m_tap();
}
