// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One equaliser band's vertical fader: its gain above, the track with a bar from the 0 dB line to
// the thumb, and the band's frequency below. The highest gain it offers is at the top of the track,
// the lowest at the bottom. Editing works whether or not the equaliser is on; an inactive fader is
// only dimmed. The fader takes the focus from Tab and from a click: the arrow keys then move the
// gain by 0.5 dB, Page Up and Page Down by 3 dB, Home and End to the lowest and the highest gain. Over the
// track, one notch of a mouse wheel moves it by 0.5 dB as an arrow key does, a touchpad by 0.08 dB per pixel.
//
// The gain lives with the owner behind a FloatBinding (read at paint time, edits written through
// it); the owner calls update() when the gain changes elsewhere.

#include "DragLook.h"
#include "FloatBinding.h"
#include "FocusRing.h"

#include <QWidget>

#include <functional>

class BandFader : public QWidget {
    Q_OBJECT
public:
    static constexpr float arrowStep = 0.5f;
    static constexpr float pageStep = 3.0f;

    // `frequency` is the band's centre frequency in Hz; `minimumGain` and `maximumGain`, in dB, the
    // range the fader offers, centred on 0 dB. `trackHeight` is the height of the track area alone;
    // the widget adds the two texts.
    BandFader(float frequency, FloatBinding gain, float minimumGain, float maximumGain, bool isActive,
              qreal trackHeight, QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_active; }
    void setOnEditingChanged(std::function<void(bool)> callback) { m_onEditingChanged = std::move(callback); }
    bool isDragging() const { return m_dragging; }

    // The track area in widget coordinates.
    QRectF trackArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void paintColumn(QPainter& painter);
    void setTrackHovered(bool hovered);
    void dragTo(qreal y);
    void setGainClamped(float gain);
    void setDragging(bool dragging);

    QString m_frequencyText;
    FloatBinding m_gain;
    float m_minimumGain;
    float m_maximumGain;
    bool m_active;
    qreal m_trackHeight;
    std::function<void(bool)> m_onEditingChanged;
    bool m_dragging = false;
    bool m_trackHovered = false;
    DragLook m_dragLook;
    FocusRing m_focusRing;
};
