// SPDX-License-Identifier: GPL-3.0-or-later
#include "HiddenDevicesSection.h"

#include "HiddenDeviceRow.h"

#include "audio/engine/AudioEngine.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/SectionHeader.h"

#include <QVBoxLayout>

HiddenDevicesSection::HiddenDevicesSection(AudioEngine& engine, LocalizationManager& localization,
                                           QWidget* parent)
    : QWidget(parent), m_engine(engine), m_localization(localization)
{
    m_stack = new QVBoxLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(6);
    m_header = new SectionHeader(localization.t(QStringLiteral("device.hiddenTitle")), nullptr, this);
    m_stack->addWidget(m_header);

    // Hiding or showing a device republishes the device list with the changed flag, and a device
    // that comes or goes changes it too, so the list is read again exactly then.
    connect(&engine, &AudioEngine::outputDevicesChanged, this, &HiddenDevicesSection::refresh);
    connect(&engine, &AudioEngine::defaultOutputUIDChanged, this, &HiddenDevicesSection::refresh);
    connect(&localization, &LocalizationManager::languageChanged, this, &HiddenDevicesSection::applyTexts);
    refresh();
}

void HiddenDevicesSection::applyTexts()
{
    m_header->setTitle(m_localization.t(QStringLiteral("device.hiddenTitle")));
}

void HiddenDevicesSection::refresh()
{
    QList<AudioDevice> hidden = m_engine.hiddenDevices();
    setVisible(!hidden.isEmpty());
    const std::optional<QString> defaultUID = m_engine.defaultOutputUID();
    if (hidden == m_shown && defaultUID == m_shownDefault)
        return;
    // Deleted once control is back in the event loop: the change may come from a row's own button.
    for (HiddenDeviceRow* row : std::as_const(m_rows)) {
        row->hide();
        row->deleteLater();
    }
    m_rows.clear();
    for (const AudioDevice& device : hidden) {
        auto* row = new HiddenDeviceRow(m_engine, m_localization, device, defaultUID == device.uid, this);
        m_stack->addWidget(row);
        m_rows.append(row);
    }
    m_shown = std::move(hidden);
    m_shownDefault = defaultUID;
}
