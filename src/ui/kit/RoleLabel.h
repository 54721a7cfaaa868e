// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A line or paragraph of text drawn in one palette role, read at paint time, so it follows its
// ThemedRoot's colour scheme like the kit's own controls. QLabel does the sizing (word wrap,
// height for width); only the drawing is ours.

#include "Palette.h"

#include <QLabel>

class RoleLabel : public QLabel {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    RoleLabel(const QString& text, qreal pixelSize, QFont::Weight weight, Role role,
              QWidget* parent = nullptr);

    void setRole(Role role, qreal opacity = 1.0);
    // The colour the text is drawn in now.
    QColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Role m_role;
    qreal m_opacity = 1.0;
};
