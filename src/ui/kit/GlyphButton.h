// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A borderless icon button: one symbol glyph in a frame 12 wider and 10 taller than the glyph, a
// rounded hover fill, and an on state drawn in the accent (or a palette role of the owner's
// choosing). Clicking calls the owner's action; the button changes nothing by itself. Tab reaches
// it, Space, Return and Enter press it, and its focus ring follows the frame.

#include "FocusRing.h"
#include "Palette.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

class PointerHover;

class GlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    // `size` is the glyph's size; `activeRole` the on state's colour; `help` none means no tooltip.
    // The help is also the button's accessible name.
    GlyphButton(QString systemName, qreal size, bool isActive, Role activeRole, std::optional<QString> help,
                std::function<void()> action, QWidget* parent = nullptr);

    // Another glyph in the same frame (a toggle's two looks).
    void setSystemName(const QString& systemName);
    const QString& systemName() const { return m_systemName; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    // How far the look is from off (0) to on (1): an owner that animates the change steps it; a
    // change of setActive jumps to its end.
    void setActiveAmount(qreal amount);
    qreal activeAmount() const { return m_activeAmount; }
    void setHelp(std::optional<QString> help);
    bool isHovering() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
    qreal m_size;
    bool m_active;
    qreal m_activeAmount;
    Role m_activeRole;
    PointerHover* m_hover = nullptr;
    FocusRing m_focusRing;
};
