// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelFooter.h"

#include "RoutePill.h"
#include "TapErrorText.h"

#include "audio/engine/AudioEngine.h"
#include "settings/LocalizationManager.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/StatusDot.h"

#include <QCoreApplication>
#include <QHBoxLayout>

#include <algorithm>

// Each of these four signals can change the dot or the text, so all lead to the same refresh. The
// call after them shows the first state, since no signal has fired yet.
PanelFooter::PanelFooter(AudioEngine& engine, LocalizationManager& localization, QWidget* parent)
    : QWidget(parent), m_engine(engine), m_localization(localization)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    m_dot = new StatusDot(5, &Palette::textTertiary, this);
    m_status = new RoleLabel(KitFont::system(9, QFont::Medium), &Palette::textTertiary, this);
    m_version = new RoleLabel(KitFont::monospaced(9, QFont::Medium), &Palette::textTertiary, this);
    m_version->setText(QStringLiteral("v") + shortVersion());
    row->addWidget(m_dot, 0, Qt::AlignVCenter);
    row->addWidget(m_status, 1);
    row->addWidget(m_version);

    connect(&engine, &AudioEngine::appsChanged, this, &PanelFooter::refresh);
    connect(&engine, &AudioEngine::lastErrorMessageChanged, this, &PanelFooter::refresh);
    connect(&engine, &AudioEngine::outputDevicesChanged, this, &PanelFooter::refresh);
    connect(&localization, &LocalizationManager::languageChanged, this, &PanelFooter::refresh);
    refresh();
}

QString PanelFooter::statusText(const AudioEngine& engine, const LocalizationManager& localization)
{
    // A tap error outranks an empty list, which outranks the device count, so a failure shows even
    // while applications are listed.
    if (engine.lastTapError())
        return TapErrorText::text(*engine.lastTapError(), localization);
    if (engine.apps().isEmpty())
        return localization.t(QStringLiteral("menu.emptyTitle"));
    const auto& devices = engine.outputDevices();
    // Only devices the user has not hidden are counted. With three outputs, one of them hidden,
    // the text says two devices.
    const auto visible = std::count_if(devices.begin(), devices.end(),
                                       [](const AudioDevice& device) { return !device.isHiddenByUser; });
    return RoutePill::devicesCount(localization, int(visible));
}

QString PanelFooter::shortVersion()
{
    const QString version = QCoreApplication::applicationVersion();
    // An empty application version falls back to "1.0", so the label reads "v1.0" rather than a
    // bare "v".
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

// The dot follows the same priority as statusText: warning for an error, quiet for an empty list,
// accent otherwise. Colour and text therefore never disagree about which case holds.
void PanelFooter::refresh()
{
    // A lit dot says all is well: beside a failure it takes the warning colour instead.
    m_dot->setRole(m_engine.lastTapError()     ? &Palette::warm
                   : m_engine.apps().isEmpty() ? &Palette::textTertiary
                                               : &Palette::accent);
    m_status->setText(statusText(m_engine, m_localization));
}
