// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Text painted in a palette role, so a change of colour scheme recolours it with the rest of the
// tree (a QLabel keeps the colours of its QPalette). By default it stays on one line: text that does
// not fit the width it is given shrinks down to the minimum scale, then is cut at its end. With word
// wrap it breaks onto as many lines as the width needs instead. Contents margins pad it.

#include "ui/kit/Palette.h"

#include <QFont>
#include <QString>
#include <QWidget>

class PaletteText : public QWidget {
    Q_OBJECT
public:
    using Role = QColor Palette::*;

    PaletteText(QFont font, Role role, QWidget* parent = nullptr);

    const QFont& textFont() const { return m_font; }
    const QString& text() const { return m_text; }
    void setText(const QString& text);
    Role role() const { return m_role; }
    void setRole(Role role);
    // Alignment inside the widget; left and vertically centred by default.
    void setAlignment(Qt::Alignment alignment);
    // 1 (the default) cuts text that does not fit; below 1 it first shrinks down to that fraction.
    void setMinimumScale(qreal scale);
    // Lines break at word boundaries (and after hyphens) when the text is wider than the widget.
    void setWordWrap(bool wrap);

    bool hasHeightForWidth() const override { return m_wordWrap; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Draws `text` on one line in `rect`: shrunk uniformly towards `minimumScale` when it is wider
    // than the rect, and cut with an ellipsis when even that is not enough.
    static void paintFitted(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                            Qt::Alignment alignment, qreal minimumScale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    Role m_role;
    QString m_text;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
    qreal m_minimumScale = 1.0;
    bool m_wordWrap = false;
};
