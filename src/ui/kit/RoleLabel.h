// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text painted in a palette role, read at paint time, so it follows its ThemedRoot's colour scheme
// with the kit's own controls (a QLabel keeps the colours of its QPalette). By default it is one line
// that gives way to its neighbours: it asks for its whole text but takes any width, and text that
// does not fit shrinks down to the minimum scale, then is cut at its end with an ellipsis. With word
// wrap it breaks onto as many lines as its width needs instead. Contents margins pad it; the widget
// font is the text's font. Text that is cut shows whole as the label's tooltip, unless the owner
// gave the label a tooltip of its own.

#include "Palette.h"

#include <QFont>
#include <QString>
#include <QWidget>

class RoleLabel : public QWidget {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    // In the kit's system font at `pixelSize`.
    RoleLabel(const QString& text, qreal pixelSize, QFont::Weight weight, Role role,
              QWidget* parent = nullptr);
    RoleLabel(const QFont& font, Role role, QWidget* parent = nullptr);

    const QString& text() const { return m_text; }
    void setText(const QString& text);
    Role role() const { return m_role; }
    void setRole(Role role);
    // Alignment inside the widget; left and vertically centred by default.
    Qt::Alignment alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);
    // 1 (the default) cuts text that does not fit; below 1 it first shrinks down to that fraction.
    void setMinimumScale(qreal scale);
    // Lines break at word boundaries (and after hyphens) when the text is wider than the widget.
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wrap);

    // One line is as tall as the font's line whatever the text, so a row keeps its height in every
    // language. A label on a page that may grow sets this, and a line drawn partly from a taller
    // fallback font (Japanese in a Latin font) gets the height its glyphs need.
    void setHeightFollowsText(bool follows);

    bool hasHeightForWidth() const override { return m_wordWrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The text does not fit even at the minimum scale: it is drawn cut, with an ellipsis.
    bool isCut() const;

    // Draws `text` on one line in `rect`: shrunk uniformly towards `minimumScale` when it is wider
    // than the rect, and cut with an ellipsis when even that is not enough.
    static void paintFitted(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                            Qt::Alignment alignment, qreal minimumScale);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    Role m_role;
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    qreal m_minimumScale = 1.0;
    bool m_wordWrap = false;
    bool m_heightFollowsText = false;
};
