// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One output device the user hid, in the panel's hidden-devices list: its transport symbol, its
// whole name (wrapping when long) and a button that shows it again.

#include "audio/devices/AudioDevice.h"

#include <QWidget>

class AudioEngine;
class LocalizationManager;
class RoleLabel;
class PlainButton;

class HiddenDeviceRow : public QWidget {
    Q_OBJECT
public:
    HiddenDeviceRow(AudioEngine& engine, LocalizationManager& localization, const AudioDevice& device,
                    QWidget* parent = nullptr);

    const AudioDevice& device() const { return m_device; }
    PlainButton* unhideButton() const { return m_unhide; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();

    LocalizationManager& m_localization;
    AudioDevice m_device;
    PlainButton* m_unhide = nullptr;
};
