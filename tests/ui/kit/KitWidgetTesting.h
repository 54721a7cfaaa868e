// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Helpers for the kit's widget tests: rendering a widget over transparency, reading colours with a
// tolerance, sending the pointer and wheel events a user would, and stepping animations by hand.

#include "ui/kit/MeterFrames.h"

#include <QAnimationDriver>
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kittest {

// The widget and its children drawn over transparency at one device pixel per point.
inline QImage render(QWidget& widget)
{
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// `over` drawn with source-over onto `under`, as the painter composites it.
inline QColor composite(const QColor& over, const QColor& under)
{
    const double a = over.alphaF();
    const double b = under.alphaF() * (1.0 - a);
    const double alpha = a + b;
    if (alpha <= 0.0)
        return QColor(0, 0, 0, 0);
    const auto channel = [&](double o, double u) { return (o * a + u * b) / alpha; };
    return QColor::fromRgbF(float(channel(over.redF(), under.redF())),
                            float(channel(over.greenF(), under.greenF())),
                            float(channel(over.blueF(), under.blueF())), float(alpha));
}

inline bool near(const QColor& actual, const QColor& expected, int tolerance = 3)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance &&
           std::abs(actual.alpha() - expected.alpha()) <= tolerance;
}

// Whether any fully opaque pixel inside `area` has `colour` (text and glyphs are antialiased, but
// their cores are drawn in the pure colour).
inline bool containsColour(const QImage& image, const QRect& area, const QColor& colour, int tolerance = 3)
{
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (near(image.pixelColor(x, y), colour, tolerance))
                return true;
        }
    }
    return false;
}

inline void press(QWidget& widget, QPointF position)
{
    QMouseEvent event(QEvent::MouseButtonPress, position, widget.mapToGlobal(position), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline void dragTo(QWidget& widget, QPointF position)
{
    QMouseEvent event(QEvent::MouseMove, position, widget.mapToGlobal(position), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline void release(QWidget& widget, QPointF position)
{
    QMouseEvent event(QEvent::MouseButtonRelease, position, widget.mapToGlobal(position), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline void click(QWidget& widget, QPointF position)
{
    press(widget, position);
    release(widget, position);
}

inline void enter(QWidget& widget, QPointF position)
{
    QEnterEvent event(position, position, widget.mapToGlobal(position));
    QApplication::sendEvent(&widget, &event);
}

inline void hoverMove(QWidget& widget, QPointF position)
{
    QMouseEvent event(QEvent::MouseMove, position, widget.mapToGlobal(position), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

inline void leave(QWidget& widget)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(&widget, &event);
}

// A touchpad-style wheel event carrying a vertical pixel delta.
inline void wheelPixels(QWidget& widget, QPointF position, int deltaY)
{
    QWheelEvent event(position, widget.mapToGlobal(position), QPoint(0, deltaY), QPoint(0, deltaY * 8),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

// A mouse wheel turned by `notches` clicks (no pixel delta).
inline void wheelNotches(QWidget& widget, QPointF position, int notches)
{
    QWheelEvent event(position, widget.mapToGlobal(position), QPoint(), QPoint(0, notches * 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &event);
}

// Drives every Qt animation from a clock the test advances, so timed looks are checked without
// waiting. Installed for its lifetime.
// A view that counts the wheel events that reach it, standing in for the scrolling list around
// a control.
class WheelCounter : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent* event) override
    {
        ++wheels;
        event->accept();
    }
};

class ManualAnimationDriver : public QAnimationDriver {
public:
    ManualAnimationDriver() { install(); }
    ~ManualAnimationDriver() override { uninstall(); }

    // Moves the clock in frames of 16 ms, letting the event loop run between them: animations
    // started since the last step are registered by queued calls.
    void advanceBy(int milliseconds)
    {
        for (int done = 0; done < milliseconds; done += 16) {
            QCoreApplication::processEvents();
            m_elapsed += std::min(16, milliseconds - done);
            advance();
        }
        QCoreApplication::processEvents();
    }
    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};

// The meters' shared frame clock on a time of the test's own: the clock's frames run only when it
// is moved.
class ManualMeterClock {
public:
    ManualMeterClock()
    {
        MeterFrames::shared().setTimeSource([this] { return m_elapsed; });
    }
    ~ManualMeterClock() { MeterFrames::shared().setTimeSource(nullptr); }

    // Moves the clock in the meters' frames, letting the event loop run after each.
    void advanceBy(int milliseconds)
    {
        for (int done = 0; done < milliseconds; done += MeterFrames::frameMilliseconds) {
            m_elapsed += std::min(MeterFrames::frameMilliseconds, milliseconds - done);
            MeterFrames::shared().runFrame();
            QCoreApplication::processEvents();
        }
    }

private:
    qint64 m_elapsed = 1000;
};

} // namespace kittest
