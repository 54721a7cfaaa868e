// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The panel's list of output devices the user hid, each with a button that shows it again. It is
// there only while at least one hidden device is present, and it marks the one that is the system
// output.

#include "audio/devices/AudioDevice.h"

#include <QList>

#include <QWidget>
#include <optional>

class AudioEngine;
class HiddenDeviceRow;
class LocalizationManager;
class QVBoxLayout;
class SectionHeader;

class HiddenDevicesSection : public QWidget {
    Q_OBJECT
public:
    HiddenDevicesSection(AudioEngine& engine, LocalizationManager& localization, QWidget* parent = nullptr);

    const QList<HiddenDeviceRow*>& rows() const { return m_rows; }

private:
    // Reads the hidden devices and the default again and rebuilds the rows when either differs.
    void refresh();
    void applyTexts();

    AudioEngine& m_engine;
    LocalizationManager& m_localization;
    SectionHeader* m_header = nullptr;
    QVBoxLayout* m_stack = nullptr;
    QList<AudioDevice> m_shown;
    std::optional<QString> m_shownDefault;
    QList<HiddenDeviceRow*> m_rows;
};
