// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A line or paragraph of text drawn in one palette role, read at paint time, so it follows its
// ThemedRoot's colour scheme like the kit's own controls. QLabel does the sizing (word wrap,
// height for width); only the drawing, and the cut of a line that is too long, are ours.

#include "Palette.h"

#include <QLabel>

class RoleLabel : public QLabel {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    RoleLabel(const QString& text, qreal pixelSize, QFont::Weight weight, Role role,
              QWidget* parent = nullptr);

    void setRole(Role role, qreal opacity = 1.0);
    // One line that gives way to its neighbours: it asks for its whole text but takes any width,
    // and what does not fit is cut with an ellipsis.
    void setElided(bool elided);
    QSize minimumSizeHint() const override;
    // The colour the text is drawn in now.
    QColor textColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Role m_role;
    qreal m_opacity = 1.0;
    bool m_elided = false;
};
