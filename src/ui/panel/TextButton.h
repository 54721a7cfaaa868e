// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A plain text button of the panel (no bezel, no platform highlight): its text in a palette role,
// optionally on a capsule filled or outlined in other roles, with the padding it is given.

#include "ui/kit/Palette.h"

#include <QAbstractButton>
#include <QFont>
#include <QMargins>

#include <optional>

class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    struct Look {
        QFont font;
        Role text = &Palette::accent;
        // A capsule behind the text filled in this role.
        std::optional<Role> fill;
        // A capsule border one point wide inside its edge in this role.
        std::optional<Role> border;
        QMargins padding;
    };

    explicit TextButton(Look look, QWidget* parent = nullptr);

    void setLabel(const QString& text);
    const QString& label() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
    QString m_text;
};
