// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The level meter of an application row, painted opaquely over the row's own fill so that its
// twenty updates a second repaint the meter alone and never the row behind it. A muted row draws
// it faded. It takes the engine's readings and shows them on the kit's meter.

#include "audio/render/StereoLevel.h"
#include "ui/kit/LevelMeter.h"

#include <functional>

class RowLevelMeter : public LevelMeter {
    Q_OBJECT
public:
    // `backdrop` gives the colour of the row under the meter at paint time.
    RowLevelMeter(std::function<QColor()> backdrop, QWidget* parent = nullptr);

    void setLevel(StereoLevel level, bool animated = true)
    {
        LevelMeter::setLevel(level.left, level.right, animated);
    }
    StereoLevel level() const { return {left(), right()}; }

    void setFaded(bool faded);
    bool isFaded() const { return m_faded; }

protected:
    void paintBackdrop(QPainter& painter, const QRect& area) override;
    void paintOverlay(QPainter& painter, const QRect& area) override;

private:
    std::function<QColor()> m_backdrop;
    bool m_faded = false;
};
