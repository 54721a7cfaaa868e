// SPDX-License-Identifier: GPL-3.0-or-later
#include "MasterMeter.h"

#include "audio/engine/AudioEngine.h"
#include "audio/engine/LevelWatch.h"
#include "ui/kit/MeterFrames.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PanelBackground.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

MasterMeter::MasterMeter(AudioEngine& engine, QWidget* parent) : QWidget(parent), m_engine(engine)
{
    setFixedHeight(2);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Painted whole, backdrop included, so twenty ticks a second never repaint the panel behind it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(&engine, &AudioEngine::meterLevelsChanged, this, &MasterMeter::showPeak);
    m_peak = engine.peakLevel();
}

qreal MasterMeter::fillWidth(float peak, qreal width)
{
    const double level = double(peak);
    if (!(level > 0.0))
        return 0.0;
    return std::min(std::pow(level, 0.55), 1.0) * width;
}

void MasterMeter::showPeak()
{
    if (!isVisible() || m_takingWatch)
        return;
    const float peak = m_engine.peakLevel();
    if (peak == m_peak)
        return;
    const bool visible =
        std::round(fillWidth(peak, width() * 4.0)) != std::round(fillWidth(m_peak, width() * 4.0));
    m_peak = peak;
    // Shown in the frame the row meters repaint in, not in one of its own.
    if (visible)
        MeterFrames::shared().follow(this, [this](qint64) {
            update();
            return false;
        });
}

MasterMeter::~MasterMeter() = default;

void MasterMeter::showEvent(QShowEvent* event)
{
    // The watch's first hold publishes the levels of now, which the first paint shows as they are
    // rather than moving to them. (The rows are shown after this bar, and read them likewise.)
    if (!m_levelWatch) {
        m_takingWatch = true;
        m_levelWatch = m_engine.watchLevels();
        m_takingWatch = false;
    }
    m_peak = m_engine.peakLevel();
    QWidget::showEvent(event);
}

void MasterMeter::hideEvent(QHideEvent* event)
{
    m_levelWatch.reset();
    QWidget::hideEvent(event);
}

void MasterMeter::paintEvent(QPaintEvent*)
{
    const Palette& palette = Palette::of(this);
    QPainter painter(this);
    const QRectF bar(rect());
    PanelBackground::paintUnder(*this, painter, bar);
    painter.fillRect(bar, palette.stroke);
    const qreal fill = fillWidth(m_peak, bar.width());
    if (fill <= 0.0)
        return;
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0.0, palette.accent);
    gradient.setColorAt(1.0 / 3.0, palette.accent);
    gradient.setColorAt(2.0 / 3.0, palette.meterMid);
    gradient.setColorAt(1.0, palette.meterHigh);
    painter.fillRect(QRectF(bar.left(), bar.top(), fill, bar.height()), gradient);
}
