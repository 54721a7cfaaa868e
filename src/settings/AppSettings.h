// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The user's application-wide settings. Each is read once from the user defaults when the store
// is created, and every assignment, even of the value already set, publishes it, stores it and
// applies its effect at once; there is no separate save step. Main thread only.

#include "settings/AppTheme.h"
#include "settings/MenuBarIconStyle.h"

#include <QObject>

class ApplicationServices;
class UserDefaults;

class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppTheme theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(
        MenuBarIconStyle menuBarStyle READ menuBarStyle WRITE setMenuBarStyle NOTIFY menuBarStyleChanged)
    Q_PROPERTY(bool showDockIcon READ showDockIcon WRITE setShowDockIcon NOTIFY showDockIconChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding WRITE setHasCompletedOnboarding NOTIFY
                   hasCompletedOnboardingChanged)
    Q_PROPERTY(bool openPanelOnLaunch READ openPanelOnLaunch WRITE setOpenPanelOnLaunch NOTIFY
                   openPanelOnLaunchChanged)

public:
    static const QString themeKey;
    static const QString menuBarStyleKey;
    static const QString showDockIconKey;
    static const QString launchAtLoginKey;
    static const QString hasCompletedOnboardingKey;
    static const QString openPanelOnLaunchKey;

    // The program's store, over the standard user defaults and the installed application services
    // (install those first).
    static AppSettings& shared();

    // Reads the settings; applies none of them (the launch sequence does what it needs).
    AppSettings(UserDefaults& defaults, ApplicationServices& services, QObject* parent = nullptr);

    AppTheme theme() const { return m_theme; }
    MenuBarIconStyle menuBarStyle() const { return m_menuBarStyle; }
    bool showDockIcon() const { return m_showDockIcon; }
    bool launchAtLogin() const { return m_launchAtLogin; }
    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    bool openPanelOnLaunch() const { return m_openPanelOnLaunch; }

    void setTheme(AppTheme theme);
    void setMenuBarStyle(MenuBarIconStyle style);
    // Also makes the application regular (on) or an accessory (off).
    void setShowDockIcon(bool on);
    // Also registers or removes the login item; a failure is only logged and the setting keeps
    // the user's value.
    void setLaunchAtLogin(bool on);
    void setHasCompletedOnboarding(bool completed);
    void setOpenPanelOnLaunch(bool on);

    // Sets the application's appearance from `theme`.
    void applyTheme();

    UserDefaults& defaults() const { return m_defaults; }

Q_SIGNALS:
    // Each is sent on every assignment, before the value is stored and applied.
    void themeChanged(AppTheme theme);
    void menuBarStyleChanged(MenuBarIconStyle style);
    void showDockIconChanged(bool on);
    void launchAtLoginChanged(bool on);
    void hasCompletedOnboardingChanged(bool completed);
    void openPanelOnLaunchChanged(bool on);

private:
    void applyLaunchAtLogin();

    UserDefaults& m_defaults;
    ApplicationServices& m_services;
    AppTheme m_theme;
    MenuBarIconStyle m_menuBarStyle;
    bool m_showDockIcon;
    bool m_launchAtLogin;
    bool m_hasCompletedOnboarding;
    bool m_openPanelOnLaunch;
};
