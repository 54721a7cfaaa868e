// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/AppSettings.h"

#include "platform/system/ApplicationServices.h"
#include "platform/system/Log.h"
#include "platform/system/LoginItem.h"
#include "platform/system/UserDefaults.h"

// Every key shares one prefix, which keeps these values apart from other entries in the same user
// defaults.
const QString AppSettings::themeKey = QStringLiteral("Quillmere.theme");
const QString AppSettings::menuBarStyleKey = QStringLiteral("Quillmere.menuBarStyle");
const QString AppSettings::showDockIconKey = QStringLiteral("Quillmere.showDockIcon");
const QString AppSettings::launchAtLoginKey = QStringLiteral("Quillmere.launchAtLogin");
const QString AppSettings::hasCompletedOnboardingKey = QStringLiteral("Quillmere.hasCompletedOnboarding");
const QString AppSettings::openPanelOnLaunchKey = QStringLiteral("Quillmere.openPanelOnLaunch");

namespace {

QString storedText(const UserDefaults& defaults, const QString& key)
{
    const QVariant value = defaults.value(key);
    // A missing value, or one stored under any type other than text, reads as empty text.
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Only a boolean counts, or a number that is exactly 0 or 1; a text such as "yes" does not.
bool storedFlag(const UserDefaults& defaults, const QString& key, bool fallback)
{
    const QVariant value = defaults.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double number = value.toDouble();
        // For example, 1 gives true, 0.0 gives false, and 2 or 0.5 give the fallback.
        return number == 1.0 ? true : number == 0.0 ? false : fallback;
    }
    default:
        return fallback;
    }
}

} // namespace

AppSettings& AppSettings::shared()
{
    // Built on the first call from whatever defaults and services are installed then, and never
    // deleted here.
    static AppSettings* const settings =
        new AppSettings(UserDefaults::standard(), ApplicationServices::installed());
    return *settings;
}

AppSettings::AppSettings(UserDefaults& defaults, ApplicationServices& services, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_services(services),
      m_theme(appThemeFromRawValue(storedText(defaults, themeKey)).value_or(AppTheme::dark)),
      m_menuBarStyle(menuBarIconStyleFromRawValue(storedText(defaults, menuBarStyleKey))
                         .value_or(MenuBarIconStyle::brand)),
      m_showDockIcon(storedFlag(defaults, showDockIconKey, false)),
      m_launchAtLogin(storedFlag(defaults, launchAtLoginKey, false)),
      m_hasCompletedOnboarding(storedFlag(defaults, hasCompletedOnboardingKey, false)),
      m_openPanelOnLaunch(storedFlag(defaults, openPanelOnLaunchKey, true))
{
}

void AppSettings::setTheme(AppTheme theme)
{
    m_theme = theme;
    // The signal goes out before the store, so a slot that reads the defaults still sees the old
    // stored value while theme() already gives the new one.
    Q_EMIT themeChanged(theme);
    m_defaults.setValue(themeKey, rawValue(theme));
    // applyTheme reads m_theme, so it must run after the assignment above.
    applyTheme();
}

void AppSettings::setMenuBarStyle(MenuBarIconStyle style)
{
    m_menuBarStyle = style;
    Q_EMIT menuBarStyleChanged(style);
    m_defaults.setValue(menuBarStyleKey, rawValue(style));
}

void AppSettings::setShowDockIcon(bool on)
{
    m_showDockIcon = on;
    Q_EMIT showDockIconChanged(on);
    m_defaults.setValue(showDockIconKey, on);
    // On makes the application regular and off makes it an accessory.
    m_services.setActivationPolicy(on ? ApplicationServices::ActivationPolicy::regular
                                      : ApplicationServices::ActivationPolicy::accessory);
}

void AppSettings::setLaunchAtLogin(bool on)
{
    m_launchAtLogin = on;
    Q_EMIT launchAtLoginChanged(on);
    m_defaults.setValue(launchAtLoginKey, on);
    // applyLaunchAtLogin reads m_launchAtLogin, so it must follow the assignment.
    applyLaunchAtLogin();
}

void AppSettings::setHasCompletedOnboarding(bool completed)
{
    m_hasCompletedOnboarding = completed;
    Q_EMIT hasCompletedOnboardingChanged(completed);
    m_defaults.setValue(hasCompletedOnboardingKey, completed);
}

void AppSettings::setOpenPanelOnLaunch(bool on)
{
    m_openPanelOnLaunch = on;
    Q_EMIT openPanelOnLaunchChanged(on);
    m_defaults.setValue(openPanelOnLaunchKey, on);
}

void AppSettings::applyTheme()
{
    // There is no default case: a value outside these three cases changes no appearance.
    switch (m_theme) {
    case AppTheme::system:
        m_services.setAppearance(ApplicationServices::Appearance::followSystem);
        break;
    case AppTheme::dark:
        m_services.setAppearance(ApplicationServices::Appearance::dark);
        break;
    case AppTheme::light:
        m_services.setAppearance(ApplicationServices::Appearance::light);
        break;
    }
}

void AppSettings::applyLaunchAtLogin()
{
    const LoginItem item = LoginItem::mainApp();
    // Either call gives text describing its failure, or none when it succeeded.
    const std::optional<QString> failure = m_launchAtLogin ? item.registerItem() : item.unregisterItem();
    if (failure) {
        // Only logged: the switch keeps the user's choice and nothing is retried.
        qCWarning(lcApp).noquote() << QStringLiteral("Quillmere: launch-at-login failed: ") + *failure;
    }
}
