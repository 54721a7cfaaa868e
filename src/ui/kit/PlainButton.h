// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A plain-style button whose face is a text in one palette role, optionally on a rounded or capsule
// fill with an inside border (each a role at an opacity). Colours are read at paint time, so the
// button follows its ThemedRoot's colour scheme. Tab reaches it, Space, Return and Enter press it,
// and its focus ring follows the fill's shape.

#include "FocusRing.h"
#include "Palette.h"

#include <QAbstractButton>
#include <QMargins>

#include <optional>

class PlainButton : public QAbstractButton {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    PlainButton(const QString& text, qreal pixelSize, QFont::Weight weight, Role textRole,
                QWidget* parent = nullptr);

    void setTextRole(Role role);
    // A rounded rectangle behind the text, and a 1-pixel border inside it.
    void setFill(Role role, qreal opacity, qreal radius);
    void setBorder(Role role, qreal opacity);
    // The fill and the border round the ends fully, whatever the button's height.
    void setCapsule();
    void setPadding(const QMargins& padding);
    // The button is as tall as the font's line whatever the text, so a row keeps its height in every
    // language. A button on a page that may grow sets this, and a line drawn partly from a taller
    // fallback font (Japanese or Korean in a Latin font) gets the height its glyphs need.
    void setHeightFollowsText(bool follows);

    QColor textColor() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMargins contentMargins() const;

    struct Layer {
        Role role;
        qreal opacity;
    };

    Role m_textRole;
    std::optional<Layer> m_fill;
    std::optional<Layer> m_border;
    qreal m_radius = 0;
    bool m_capsule = false;
    QMargins m_padding;
    bool m_heightFollowsText = false;
    FocusRing m_focusRing;
};
