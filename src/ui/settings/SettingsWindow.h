// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The program's settings window: the settings view under a theme root, 540 × 430 and fixed. It
// draws in the application's colour scheme and is a normal or a tool window as the task-bar
// setting says. Closing it only hides it; the program goes on. Tab and Shift+Tab go through every
// control of the page shown, tabs included, in reading order.

#include <QWidget>

#include <functional>

class AppSettings;
class AudioEngine;
class LocalizationManager;
class SettingsView;
class ThemedRoot;
class WidgetsApplicationServices;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize windowSize{540, 430};

    SettingsWindow(AudioEngine& engine, AppSettings& settings, LocalizationManager& localization,
                   WidgetsApplicationServices& services, std::function<void()> showWelcomePage,
                   QWidget* parent = nullptr);

    SettingsView* view() const { return m_view; }
    ThemedRoot* root() const { return m_root; }

    // Shows the window, or brings it forward when it is already shown: a minimised window is
    // restored first, then raised and activated.
    void present();

protected:
    bool focusNextPrevChild(bool next) override;

private:
    void relabel();

    LocalizationManager& m_localization;
    ThemedRoot* m_root = nullptr;
    SettingsView* m_view = nullptr;
};
