// SPDX-License-Identifier: GPL-3.0-or-later
#include "DesktopShell.h"

#include "audio/engine/AudioEngine.h"
#include "platform/system/DesktopSettings.h"
#include "settings/AppSettings.h"
#include "settings/LocalizationManager.h"
#include "ui/panel/MenuBarPanel.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/shell/WidgetsApplicationServices.h"

WidgetsApplicationServices& DesktopShell::installServices()
{
    auto services = std::make_shared<WidgetsApplicationServices>();
    // The reference is taken before the move, after which `services` is empty.
    WidgetsApplicationServices& installed = *services;
    ApplicationServices::install(std::move(services));
    return installed;
}

DesktopShell::DesktopShell(AudioEngine& engine, AppSettings& settings, LocalizationManager& localization,
                           WidgetsApplicationServices& services)
    : m_engine(engine), m_settings(settings), m_localization(localization), m_services(services)
{
    // The controller builds panels through this factory. Each panel's height changes go to the
    // controller's followHeight, with the panel as context, so the connection ends with the panel.
    StatusBarController::PanelFactory makePanel =
        [this](const StatusBarController::FollowHeight& followHeight) {
            auto* panel = new MenuBarPanel(m_engine, m_localization);
            QObject::connect(panel, &MenuBarPanel::heightChanged, panel, followHeight);
            // Both the panel's settings link and the controller's settingsRequested (connected
            // below) lead to the same openSettings.
            QObject::connect(panel, &MenuBarPanel::settingsRequested, [this] { openSettings(); });
            return panel;
        };
    // The last argument is the controller's action for the desktop's own sound settings.
    m_controller =
        std::make_unique<StatusBarController>(m_settings, m_localization, m_services, std::move(makePanel),
                                              [] { DesktopSettings::openSoundSettings(); });
    QObject::connect(m_controller.get(), &StatusBarController::settingsRequested, [this] { openSettings(); });
}

DesktopShell::~DesktopShell() = default;

SettingsWindow& DesktopShell::openSettings()
{
    // The user turns from the popup to the settings window: the popup goes, as a popover does when
    // another window is chosen, so it neither covers the window nor takes its first click.
    m_controller->dismiss();
    // Made once and kept, so later calls present the same window and its state, not a fresh one.
    if (!m_settingsWindow) {
        // The settings window's replay action comes back here to show onboarding in the popup.
        m_settingsWindow = std::make_unique<SettingsWindow>(m_engine, m_settings, m_localization, m_services,
                                                            [this] { showWelcomePage(); });
    }
    m_settingsWindow->present();
    return *m_settingsWindow;
}

void DesktopShell::showWelcomePage()
{
    // The popup's content is switched before present(), so it opens directly on the welcome page.
    m_controller->replaceContent(StatusBarController::Content::onboarding);
    m_controller->present();
}
