// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One symbol glyph in a palette role, centred in its frame, as a plain image: no hover look, no
// focus. The colour is read at paint time, so the glyph follows its ThemedRoot's colour scheme.
// With a tap action it takes the click for itself, so the card or row around it never sees it, and
// it is a control of the keyboard's too: Tab reaches it and Space, Return or Enter tap it.

#include "FocusRing.h"
#include "Palette.h"
#include "Symbols.h"

#include <QWidget>

#include <functional>

class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    // `glyphSize` is the glyph's side, and the frame is the glyph's own square.
    SymbolLabel(QString systemName, int glyphSize, Role role, QWidget* parent = nullptr);
    // `frame` is the widget's fixed size, the glyph centred in it.
    SymbolLabel(QString systemName, int glyphSize, Role role, QSize frame, QWidget* parent = nullptr);

    const QString& systemName() const { return m_systemName; }
    void setSystemName(const QString& systemName);
    Role role() const { return m_role; }
    void setRole(Role role);
    void setOpacity(qreal opacity);
    // Regular unless set.
    void setWeight(Symbols::Weight weight);
    Symbols::Weight weight() const { return m_weight; }
    void setTapAction(std::function<void()> action);
    // The colour the glyph is drawn in now.
    QColor glyphColor() const;

    QSize sizeHint() const override { return m_frame; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_systemName;
    int m_glyphSize;
    Role m_role;
    QSize m_frame;
    qreal m_opacity = 1.0;
    Symbols::Weight m_weight = Symbols::Weight::regular;
    std::function<void()> m_tap;
    FocusRing m_focusRing;
};
