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

class GlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    // `size` is the glyph's size; `activeRole` the on state's colour; `help` none means no tooltip.
    GlyphButton(QString systemName, qreal size, bool isActive, Role activeRole, std::optional<QString> help,
                std::function<void()> action, QWidget* parent = nullptr);

    // Another glyph in the same frame (a toggle's two looks).
    void setSystemName(const QString& systemName);
    const QString& systemName() const { return m_systemName; }
    void setActive(bool active);
    bool isActive() const { return m_active; }
    void setHelp(std::optional<QString> help);
    bool isHovering() const { return m_hovering; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_systemName;
    qreal m_size;
    bool m_active;
    Role m_activeRole;
    bool m_hovering = false;
    FocusRing m_focusRing;
};
