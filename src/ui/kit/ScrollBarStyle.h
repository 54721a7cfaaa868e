// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The look of the scroll bars our pages show: a slim capsule handle on a faint track, in the
// colours of the palette the bar sits under, with no arrow buttons. The platform's own bar is
// drawn from its widget palette and reads as white on near-white in the light theme; this one
// takes textTertiary (textSecondary while the pointer is on it or drags it) over the page's
// colours in either theme.
//
// Only scroll bars are changed: every other control the base style draws is passed through.

#include <QProxyStyle>

class QScrollBar;

class ScrollBarStyle : public QProxyStyle {
public:
    // Gives `bar` the shared instance of this style (it lives as long as the application).
    static void apply(QScrollBar& bar);

    static constexpr int extent = 10;
    static constexpr int minimumHandleLength = 24;

    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl subControl,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

private:
    ScrollBarStyle() = default;
};
