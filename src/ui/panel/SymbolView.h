// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One symbol glyph in a palette role, as a plain image: no hover look, no focus. With a tap action
// it takes the click for itself, so the card or row around it never sees it.

#include "ui/kit/Palette.h"

#include <QWidget>

#include <functional>

class SymbolView : public QWidget {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    SymbolView(QString systemName, qreal size, Role role, QWidget* parent = nullptr);

    const QString& systemName() const { return m_systemName; }
    void setSystemName(const QString& systemName);
    Role role() const { return m_role; }
    void setRole(Role role);
    void setOpacity(qreal opacity);
    void setTapAction(std::function<void()> action) { m_tap = std::move(action); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_systemName;
    qreal m_size;
    Role m_role;
    qreal m_opacity = 1.0;
    std::function<void()> m_tap;
};
