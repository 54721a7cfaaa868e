// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the panel's scroll area holds: the output devices with their strip of cards, the
// applications, and the hidden devices when there are any.

#include <QWidget>

class AppsSection;
class AudioEngine;
class DeviceStrip;
class HiddenDevicesSection;
class LocalizationManager;
class SectionHeader;

class PanelContent : public QWidget {
    Q_OBJECT
public:
    PanelContent(AudioEngine& engine, LocalizationManager& localization, QWidget* parent = nullptr);

    DeviceStrip* deviceStrip() const { return m_strip; }
    AppsSection* appsSection() const { return m_apps; }
    HiddenDevicesSection* hiddenDevicesSection() const { return m_hidden; }

private:
    void applyTexts();

    LocalizationManager& m_localization;
    SectionHeader* m_devicesHeader = nullptr;
    DeviceStrip* m_strip = nullptr;
    AppsSection* m_apps = nullptr;
    HiddenDevicesSection* m_hidden = nullptr;
};
