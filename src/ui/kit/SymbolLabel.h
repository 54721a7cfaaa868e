// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One symbol glyph in a palette role, centred in a frame of its own size. The colour is read at
// paint time, so the glyph follows its ThemedRoot's colour scheme.

#include "Palette.h"

#include <QWidget>

class SymbolLabel : public QWidget {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    // `glyphSize` is the glyph's side; `frame` the widget's fixed size (the glyph centred in it).
    SymbolLabel(const QString& systemName, int glyphSize, Role role, QSize frame, QWidget* parent = nullptr);

    void setSymbol(const QString& systemName);
    void setRole(Role role);
    QString symbol() const { return m_systemName; }
    QColor glyphColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_systemName;
    int m_glyphSize;
    Role m_role;
};
