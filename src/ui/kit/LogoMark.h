// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The layered logo: a dark plate with a sheen, the teal wave with its glow and an amber dot on
// it, and from 44 points up a dashed midline with a row of ticks. It uses fixed brand colours,
// so it looks the same in the dark and the light theme. The panel header, the welcome page, the
// icon-style chooser and the About page each show it at their own size.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class QPainter;

class LogoMark : public QWidget {
    Q_OBJECT

public:
    // Where every layer of a logo of side `size` goes, in view coordinates.
    struct Layout {
        QRectF waveRect;
        QList<QPointF> wavePoints;
        qreal lineWidth = 0;
        // The dashed midline and the ticks appear only on logos large enough to show them.
        bool showsScale = false;
        QList<QRectF> ticks;
        QRectF dot;
        qreal borderWidth = 0;
    };

    // The tick under this wave point is amber, the others white; the dot sits on the same point.
    static constexpr int accentIndex = 8;

    explicit LogoMark(qreal size, QWidget* parent = nullptr);

    // The side of the square logo, in points.
    qreal markSize() const { return m_size; }

    QSize sizeHint() const override;

    static Layout layout(qreal size);
    // Paints the logo of side `size` with its top-left corner at the painter's origin.
    static void paint(QPainter& painter, qreal size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size;
};
