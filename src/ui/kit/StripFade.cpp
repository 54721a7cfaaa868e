// SPDX-License-Identifier: GPL-3.0-or-later
#include "StripFade.h"

#include "PanelBackground.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

StripFade::StripFade(QWidget* parent) : QWidget(parent)
{
    // Pointer events pass through to the widgets beneath, so the fade never takes a click meant
    // for what it covers.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StripFade::paintEvent(QPaintEvent*)
{
    if (width() <= 0 || height() <= 0)
        return;
    const qreal ratio = devicePixelRatioF();
    // The backdrop is painted into an offscreen image at device pixels, so the gradient below
    // masks only the backdrop and not what already lies under the widget.
    QImage backdrop(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    backdrop.setDevicePixelRatio(ratio);
    backdrop.fill(Qt::transparent);
    {
        QPainter painter(&backdrop);
        PanelBackground::paintUnder(*this, painter, QRectF(rect()));
        // DestinationIn keeps the backdrop and multiplies its alpha by the ramp's: fully clear at
        // x = 0, fully opaque at the right edge.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient ramp(0, 0, width(), 0);
        ramp.setColorAt(0.0, Qt::transparent);
        ramp.setColorAt(1.0, Qt::black);
        painter.fillRect(rect(), ramp);
    }
    // The inner painter has ended by now, so the finished image is drawn.
    QPainter(this).drawImage(QPointF(0, 0), backdrop);
}
