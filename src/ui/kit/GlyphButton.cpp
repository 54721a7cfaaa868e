// SPDX-License-Identifier: GPL-3.0-or-later
#include "GlyphButton.h"

#include "Palette.h"
#include "RoundedShape.h"
#include "Symbols.h"

#include <QPainter>

#include <cmath>

GlyphButton::GlyphButton(QString systemName, qreal size, bool isActive, Role activeRole,
                         std::optional<QString> help, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_systemName(std::move(systemName)), m_size(size), m_active(isActive),
      m_activeRole(activeRole), m_focusRing(this)
{
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    setHelp(std::move(help));
    if (action)
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
}

void GlyphButton::setSystemName(const QString& systemName)
{
    if (systemName == m_systemName)
        return;
    m_systemName = systemName;
    update();
}

void GlyphButton::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    update();
}

void GlyphButton::setHelp(std::optional<QString> help)
{
    setToolTip(help.value_or(QString()));
}

QSize GlyphButton::sizeHint() const
{
    return QSize(int(std::ceil(m_size + 12.0)), int(std::ceil(m_size + 10.0)));
}

void GlyphButton::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    const QColor activeColour = palette.*m_activeRole;
    const QColor glyphColour = m_active     ? activeColour
                               : m_hovering ? palette.textPrimary
                                            : palette.textSecondary;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame(0.0, 0.0, m_size + 12.0, m_size + 10.0);
    const RoundedShape background = RoundedShape::continuous(frame, 6.0);
    if (m_active)
        background.fill(painter, Palette::withOpacity(activeColour, 0.14));
    else if (m_hovering)
        background.fill(painter, palette.surfaceHover);

    const int pixels = std::max(1, int(std::lround(m_size)));
    const QImage glyph =
        Symbols::image(m_systemName, pixels, glyphColour, painter.device()->devicePixelRatioF());
    if (!glyph.isNull())
        painter.drawImage(QPointF(frame.center().x() - pixels / 2.0, frame.center().y() - pixels / 2.0),
                          glyph);
    m_focusRing.paint(painter, background);
}

void GlyphButton::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlyphButton::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}
