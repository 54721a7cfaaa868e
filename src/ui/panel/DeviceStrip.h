// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The band of output-device cards at the top of the panel: one card per device the user has not
// hidden, in the engine's order, side by side in a sideways-scrolling band of fixed height whose
// right edge fades out. Cards are kept by device object id across the engine's republishes, so a
// hover or a drag on one survives a change elsewhere.

#include "audio/devices/AudioDevice.h"

#include <QHash>
#include <QList>
#include <QWidget>

class AudioEngine;
class DeviceCard;
class LocalizationManager;
class QHBoxLayout;
class QScrollArea;
class StripFade;

class DeviceStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int stripHeight = 82;

    DeviceStrip(AudioEngine& engine, LocalizationManager& localization, QWidget* parent = nullptr);

    // The cards shown, in order.
    QList<DeviceCard*> cards() const;
    QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Adds, removes, updates and orders the cards after the engine's device list.
    void reconcile();
    void placeFade();

    AudioEngine& m_engine;
    LocalizationManager& m_localization;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_band = nullptr;
    QHBoxLayout* m_bandLayout = nullptr;
    StripFade* m_fade = nullptr;
    QHash<coreaudio::AudioObjectID, DeviceCard*> m_cards;
    QList<DeviceCard*> m_order;
};
