// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two-point level bar under the panel's header: the loudest channel of all applications,
// filling from the left on a curve (level^0.55) over a gradient fixed to the bar, so the warmer
// colours show only near full scale. It follows the engine's meter ticks and repaints itself alone;
// while hidden it ignores them and reads the level afresh when shown. While shown it holds the
// engine's watch on the levels, for itself and for the rows' meters, which show only beside it in
// the panel: with the panel closed the engine stops ticking for nobody.

#include <QWidget>

#include <memory>

class AudioEngine;
class LevelWatch;

class MasterMeter : public QWidget {
    Q_OBJECT
public:
    explicit MasterMeter(AudioEngine& engine, QWidget* parent = nullptr);
    ~MasterMeter() override;

    // The filled width of a bar `width` wide at peak level `peak`.
    static qreal fillWidth(float peak, qreal width);
    float shownPeak() const { return m_peak; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showPeak();

    AudioEngine& m_engine;
    float m_peak = 0.0f;
    std::unique_ptr<LevelWatch> m_levelWatch;
    bool m_takingWatch = false;
};
