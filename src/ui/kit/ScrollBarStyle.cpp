// SPDX-License-Identifier: GPL-3.0-or-later
#include "ScrollBarStyle.h"

#include "Palette.h"
#include "RoundedShape.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyleOptionSlider>

#include <algorithm>

namespace {

// The handle and the track stand in from the bar's edges.
constexpr qreal inset = 2.0;

} // namespace

// Creates one style on the first call and hands it to every bar after that. Parenting it to qApp
// lets the application delete it, and the QPointer turns null if that happens, so a later call
// builds a new one instead of using a deleted object.
void ScrollBarStyle::apply(QScrollBar& bar)
{
    static QPointer<ScrollBarStyle> shared;
    if (!shared) {
        shared = new ScrollBarStyle;
        shared->setParent(qApp);
    }
    bar.setStyle(shared);
}

// PM_ScrollBarExtent sets the bar's thickness and PM_ScrollBarSliderMin the shortest handle
// length. Every other metric comes from the base style.
int ScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_ScrollBarExtent:
        return extent;
    case PM_ScrollBarSliderMin:
        return minimumHandleLength;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QRect ScrollBarStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                     SubControl subControl, const QWidget* widget) const
{
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar)
        return QProxyStyle::subControlRect(control, option, subControl, widget);

    // The whole bar is the groove: without arrow buttons the handle runs from end to end.
    const QRect groove = bar->rect;
    const bool horizontal = bar->orientation == Qt::Horizontal;
    const int length = horizontal ? groove.width() : groove.height();
    // Computed in 64 bits so that maximum minus minimum cannot overflow an int, for example when
    // the bar spans the whole int range.
    const qint64 range = qint64(bar->maximum) - bar->minimum;
    int handleLength = length;
    if (range > 0) {
        // The handle takes the page's share of the bar. With length 200, a range of 0 to 300 and
        // pageStep 100, that is 100·200/400 = 50. The clamp keeps it at least 24 long but never
        // longer than the bar, even when the bar is shorter than 24. With nothing to scroll, the
        // handle fills the bar.
        handleLength = int(qint64(bar->pageStep) * length / (range + bar->pageStep));
        handleLength = std::clamp(handleLength, std::min(minimumHandleLength, length), length);
    }
    // Maps the position onto the free travel of length minus handleLength, flipped when upsideDown
    // is set. In the example above, position 150 gives 150·150/300 = 75.
    const int start = sliderPositionFromValue(bar->minimum, bar->maximum, bar->sliderPosition,
                                              length - handleLength, bar->upsideDown);
    const auto span = [&](int from, int to) {
        return horizontal ? QRect(groove.x() + from, groove.y(), to - from, groove.height())
                          : QRect(groove.x(), groove.y() + from, groove.width(), to - from);
    };
    // The sub-page and add-page areas are the track before and after the handle, so a click there
    // pages the view.
    switch (subControl) {
    case SC_ScrollBarGroove:
        return groove;
    case SC_ScrollBarSlider:
        return span(start, start + handleLength);
    case SC_ScrollBarSubPage:
        return span(0, start);
    case SC_ScrollBarAddPage:
        return span(start + handleLength, length);
    default:
        // No arrow buttons, no first and last buttons.
        return QRect();
    }
}

void ScrollBarStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                        QPainter* painter, const QWidget* widget) const
{
    // Any other control, or an option without slider data, goes to the base style unchanged.
    const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
    if (control != CC_ScrollBar || !bar) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    const Palette& palette = Palette::of(widget);
    const QRectF groove = QRectF(subControlRect(control, option, SC_ScrollBarGroove, widget))
                              .adjusted(inset, inset, -inset, -inset);
    const QRectF handle = QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget))
                              .adjusted(inset, inset, -inset, -inset);
    // Engaged means the handle is the active sub-control and the pointer is over it or pressing
    // it.
    const bool engaged =
        (bar->activeSubControls & SC_ScrollBarSlider) && (bar->state & (State_MouseOver | State_Sunken));

    // Saved and restored so the antialiasing hint does not leak into the caller's painter.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    RoundedShape::capsule(groove).fill(*painter, palette.stroke);
    // When the range is empty only the track is drawn, with no handle.
    if (bar->maximum > bar->minimum)
        RoundedShape::capsule(handle).fill(*painter, engaged ? palette.textSecondary : palette.textTertiary);
    painter->restore();
}
