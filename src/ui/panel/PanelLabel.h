// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One text of the panel in a palette role, read at paint time so a change of theme recolours it
// at once. A single line is truncated at its tail (after shrinking to its minimum scale, when one
// is set); a wrapping text takes the height its width needs and is never cut.

#include "ui/kit/Palette.h"

#include <QFont>
#include <QString>
#include <QWidget>

class PanelLabel : public QWidget {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    PanelLabel(QFont font, Role role, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    // Repaints (and asks for a new layout) only when the text differs.
    void setText(const QString& text);
    Role role() const { return m_role; }
    void setRole(Role role);
    void setTextFont(const QFont& font);
    const QFont& textFont() const { return m_font; }
    void setAlignment(Qt::Alignment alignment);
    void setWrapping(bool wraps);
    // The smallest fraction of its size a single line may shrink to before it is truncated.
    void setMinimumScale(qreal scale) { m_minimumScale = scale; }
    void setOpacity(qreal opacity);

    // The line as painted into `width` points: whole, or cut at its tail with "…".
    QString shownText(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wraps; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont fittedFont(int width) const;

    QFont m_font;
    Role m_role;
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool m_wraps = false;
    qreal m_minimumScale = 1.0;
    qreal m_opacity = 1.0;
};
