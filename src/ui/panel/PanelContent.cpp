// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelContent.h"

#include "AppsSection.h"
#include "DeviceStrip.h"
#include "HiddenDevicesSection.h"

#include "settings/LocalizationManager.h"
#include "ui/kit/SectionHeader.h"

#include <QVBoxLayout>

// Stacks the devices header and strip, the applications section and the hidden devices' section
// with 14 points between them. MenuBarPanel::panelHeight adds that same 14 above the hidden list.
PanelContent::PanelContent(AudioEngine& engine, LocalizationManager& localization, QWidget* parent)
    : QWidget(parent), m_localization(localization)
{
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(12, 12, 12, 14);
    stack->setSpacing(14);

    // The header and strip share a tighter 7-point group, so they read as one section.
    auto* devices = new QVBoxLayout;
    devices->setSpacing(7);
    m_devicesHeader = new SectionHeader(localization.t(QStringLiteral("menu.sectionDevices")), nullptr, this);
    m_strip = new DeviceStrip(engine, localization, this);
    devices->addWidget(m_devicesHeader);
    devices->addWidget(m_strip);
    stack->addLayout(devices);

    m_apps = new AppsSection(engine, localization, this);
    stack->addWidget(m_apps);
    m_hidden = new HiddenDevicesSection(engine, localization, this);
    stack->addWidget(m_hidden);
    // The trailing stretch keeps the sections at the top when the scroll area is taller than they
    // are.
    stack->addStretch(1);

    // Only the devices header is retitled here; the hidden devices' section connects its own
    // header.
    connect(&localization, &LocalizationManager::languageChanged, this, &PanelContent::applyTexts);
}

void PanelContent::applyTexts()
{
    m_devicesHeader->setTitle(m_localization.t(QStringLiteral("menu.sectionDevices")));
}
