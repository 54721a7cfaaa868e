// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One output device the user hid, in the panel's hidden-devices list: its transport symbol, its
// whole name (wrapping when long), the default mark when it is the system output (a hidden device
// may still be) and a button that shows it again.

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
                    bool isDefault, QWidget* parent = nullptr);

    const AudioDevice& device() const { return m_device; }
    // "Default output" in the accent while the device is the default, else null.
    RoleLabel* defaultMark() const { return m_defaultMark; }
    PlainButton* unhideButton() const { return m_unhide; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyTexts();

    LocalizationManager& m_localization;
    AudioDevice m_device;
    PlainButton* m_unhide = nullptr;
    RoleLabel* m_defaultMark = nullptr;
};
