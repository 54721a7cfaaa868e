// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Everything the program shows on a desktop, wired together: the Qt Widgets application services
// (made before anything reads a setting), the tray icon and its popup, and the settings window,
// opened from the panel's settings link or the tray menu and kept until the program ends.

#include "ui/shell/StatusBarController.h"

#include <memory>

class AudioEngine;
class AppSettings;
class LocalizationManager;
class SettingsWindow;
class WidgetsApplicationServices;

class DesktopShell {
public:
    // Creates the services and installs them as the program's; call before AppSettings::shared().
    static WidgetsApplicationServices& installServices();

    DesktopShell(AudioEngine& engine, AppSettings& settings, LocalizationManager& localization,
                 WidgetsApplicationServices& services);
    ~DesktopShell();

    StatusBarController& controller() { return *m_controller; }
    // Closes the tray popup and shows the settings window (made on first use) or brings it forward.
    SettingsWindow& openSettings();
    // Shows the welcome page in the popup, as the settings' replay button asks.
    void showWelcomePage();

private:
    AudioEngine& m_engine;
    AppSettings& m_settings;
    LocalizationManager& m_localization;
    WidgetsApplicationServices& m_services;
    std::unique_ptr<StatusBarController> m_controller;
    std::unique_ptr<SettingsWindow> m_settingsWindow;
};
