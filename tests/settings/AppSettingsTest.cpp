// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/LogCapture.h"
#include "ScopedEnvironmentVariable.h"

#include "platform/system/ApplicationServices.h"
#include "platform/system/UserDefaults.h"
#include "settings/AppSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

namespace {

// Members initialize in declaration order: dir first, because configHome and defaults take paths
// from it. XDG_CONFIG_HOME points into dir, so the autostart entry lands there. services records
// each platform call as a string.
class AppSettingsTest : public ::testing::Test {
protected:
    QString defaultsPath() const { return dir.filePath(QStringLiteral("defaults.json")); }
    QString autostartEntry() const
    {
        return dir.filePath(QStringLiteral("config/autostart/quillmere.desktop"));
    }
    // Makes a new instance each time, so a case can change the stored values before construction.
    std::unique_ptr<AppSettings> makeSettings() { return std::make_unique<AppSettings>(defaults, services); }

    QTemporaryDir dir;
    ScopedEnvironmentVariable configHome{"XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config"))};
    UserDefaults defaults{defaultsPath()};
    RecordingApplicationServices services;
};

TEST_F(AppSettingsTest, EmptyDefaultsReadAsTheDefaultValuesAndApplyNothing)
{
    const auto settings = makeSettings();
    EXPECT_EQ(settings->theme(), AppTheme::dark);
    EXPECT_EQ(settings->menuBarStyle(), MenuBarIconStyle::brand);
    EXPECT_FALSE(settings->showDockIcon());
    EXPECT_FALSE(settings->launchAtLogin());
    EXPECT_FALSE(settings->hasCompletedOnboarding());
    // Opening the panel is the one setting that defaults to true.
    EXPECT_TRUE(settings->openPanelOnLaunch());
    // Constructing settings applies nothing to the platform and writes no autostart entry.
    EXPECT_TRUE(services.calls().isEmpty());
    EXPECT_FALSE(QFile::exists(autostartEntry()));
}

struct StoredCase {
    const char* key;
    QVariant stored;
    QVariant expected; // what the setting reads as, in the form it is stored
};

// Theme and menu style are read through their enums as raw strings. Any other key maps to the Qt
// property named after it without the "Quillmere." prefix, so each such key needs a property of
// that name.
QVariant readBack(const AppSettings& settings, const QString& key)
{
    if (key == AppSettings::themeKey) {
        return rawValue(settings.theme());
    }
    if (key == AppSettings::menuBarStyleKey) {
        return rawValue(settings.menuBarStyle());
    }
    return settings.property(key.mid(QStringLiteral("Quillmere.").size()).toUtf8().constData());
}

TEST_F(AppSettingsTest, StoredValuesCountOnlyWhenTheyHaveTheRightType)
{
    // A stored string must match a known value exactly: "blue", " light" and a list give the
    // default. Booleans accept bools and doubles, where 0.5 gives false, but a string, a byte
    // array or a list gives the default.
    const StoredCase cases[] = {
        {"Quillmere.theme", QStringLiteral("light"), QStringLiteral("light")},
        {"Quillmere.theme", QStringLiteral("system"), QStringLiteral("system")},
        {"Quillmere.theme", QStringLiteral("Dark"), QStringLiteral("dark")},
        {"Quillmere.theme", QStringLiteral("blue"), QStringLiteral("dark")},
        {"Quillmere.theme", QStringLiteral(" light"), QStringLiteral("dark")},
        {"Quillmere.theme", QStringList{QStringLiteral("light")}, QStringLiteral("dark")},
        {"Quillmere.menuBarStyle", QStringLiteral("waveform"), QStringLiteral("waveform")},
        {"Quillmere.menuBarStyle", QStringLiteral("equalizer"), QStringLiteral("equalizer")},
        {"Quillmere.menuBarStyle", QStringLiteral("chart"), QStringLiteral("brand")},
        {"Quillmere.menuBarStyle", 1.0, QStringLiteral("brand")},
        {"Quillmere.openPanelOnLaunch", QStringLiteral("yes"), true},
        {"Quillmere.openPanelOnLaunch", false, false},
        {"Quillmere.openPanelOnLaunch", 0.0, false},
        {"Quillmere.openPanelOnLaunch", 2.0, true},
        {"Quillmere.showDockIcon", true, true},
        {"Quillmere.showDockIcon", QStringLiteral("true"), false},
        {"Quillmere.showDockIcon", 1.0, true},
        {"Quillmere.showDockIcon", 0.5, false},
        {"Quillmere.launchAtLogin", true, true},
        {"Quillmere.launchAtLogin", QByteArray("\x01"), false},
        {"Quillmere.hasCompletedOnboarding", true, true},
        {"Quillmere.hasCompletedOnboarding", QStringList{}, false},
    };
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 = %2").arg(QLatin1String(c.key), c.stored.toString()).toStdString());
        const QString key = QLatin1String(c.key);
        defaults.setValue(key, c.stored);
        const auto settings = makeSettings();
        EXPECT_EQ(readBack(*settings, key), c.expected);
        // An unreadable value stays in place until the setting next changes.
        EXPECT_EQ(defaults.value(key), c.stored);
        // Removed so each case starts from empty defaults.
        defaults.remove(key);
    }
    // None of the reads may call the platform.
    EXPECT_TRUE(services.calls().isEmpty());
}

TEST_F(AppSettingsTest, ThemeIsPublishedThenStoredThenApplied)
{
    const auto settings = makeSettings();
    QStringList events;
    // Records, at each emission, the signal's value, the getter's value and the stored string. The
    // expected list at 640 shows the order: signal first (nothing stored yet on the first change),
    // then the store, then the platform call.
    QObject::connect(settings.get(), &AppSettings::themeChanged, [&](AppTheme theme) {
        events.append(QStringLiteral("published %1, reads %2, stored %3")
                          .arg(rawValue(theme), rawValue(settings->theme()),
                               defaults.value(AppSettings::themeKey).toString()));
    });
    services.onCall = [&] {
        events.append(
            QStringLiteral("%1, stored %2")
                .arg(services.calls().constLast(), defaults.value(AppSettings::themeKey).toString()));
    };

    settings->setTheme(AppTheme::light);
    settings->setTheme(AppTheme::system);
    EXPECT_EQ(events, (QStringList{
                          QStringLiteral("published light, reads light, stored "),
                          QStringLiteral("appearance light, stored light"),
                          QStringLiteral("published system, reads system, stored light"),
                          QStringLiteral("appearance followSystem, stored system"),
                      }));
}

TEST_F(AppSettingsTest, SettingTheCurrentThemeStoresAndAppliesItAgain)
{
    const auto settings = makeSettings();
    int published = 0;
    QObject::connect(settings.get(), &AppSettings::themeChanged, [&] { ++published; });
    // With nothing stored, setting the default theme must still write it, signal and apply. Every
    // set repeats all three.
    defaults.remove(AppSettings::themeKey);

    settings->setTheme(AppTheme::dark);
    EXPECT_EQ(defaults.value(AppSettings::themeKey), QStringLiteral("dark"));
    settings->setTheme(AppTheme::dark);
    EXPECT_EQ(published, 2);
    EXPECT_EQ(services.calls(),
              (QStringList{QStringLiteral("appearance dark"), QStringLiteral("appearance dark")}));
}

TEST_F(AppSettingsTest, ApplyThemeMapsEachThemeToAnAppearance)
{
    const auto settings = makeSettings();
    // applyTheme applies the current theme, dark by default, without changing it. "system" is
    // applied as followSystem.
    settings->applyTheme();
    settings->setTheme(AppTheme::light);
    settings->setTheme(AppTheme::system);
    EXPECT_EQ(services.calls(),
              (QStringList{QStringLiteral("appearance dark"), QStringLiteral("appearance light"),
                           QStringLiteral("appearance followSystem")}));
}

TEST_F(AppSettingsTest, DockIconSetsTheActivationPolicyAfterStoring)
{
    const auto settings = makeSettings();
    QList<QVariant> storedAtCall;
    // Captures the stored value at each platform call, which proves the value is stored before the
    // policy is set.
    services.onCall = [&] { storedAtCall.append(defaults.value(AppSettings::showDockIconKey)); };

    settings->setShowDockIcon(true);
    settings->setShowDockIcon(false);
    // A repeated false is applied again, not skipped.
    settings->setShowDockIcon(false);
    EXPECT_EQ(services.calls(), (QStringList{QStringLiteral("activationPolicy regular"),
                                             QStringLiteral("activationPolicy accessory"),
                                             QStringLiteral("activationPolicy accessory")}));
    EXPECT_EQ(storedAtCall, (QList<QVariant>{true, false, false}));
}

TEST_F(AppSettingsTest, SettingsWithoutAnEffectAreStoredAndReadBackByTheNextStore)
{
    const auto settings = makeSettings();
    QStringList published;
    QObject::connect(settings.get(), &AppSettings::menuBarStyleChanged,
                     [&](MenuBarIconStyle style) { published.append(rawValue(style)); });
    QObject::connect(settings.get(), &AppSettings::hasCompletedOnboardingChanged,
                     [&](bool on) { published.append(QStringLiteral("onboarding %1").arg(on)); });
    QObject::connect(settings.get(), &AppSettings::openPanelOnLaunchChanged,
                     [&](bool on) { published.append(QStringLiteral("open %1").arg(on)); });

    settings->setMenuBarStyle(MenuBarIconStyle::equalizer);
    settings->setHasCompletedOnboarding(true);
    settings->setOpenPanelOnLaunch(false);

    EXPECT_EQ(published, (QStringList{QStringLiteral("equalizer"), QStringLiteral("onboarding 1"),
                                      QStringLiteral("open 0")}));
    // None of these three settings has a platform effect.
    EXPECT_TRUE(services.calls().isEmpty()) << "the icon style leaves the appearance alone";
    EXPECT_EQ(defaults.value(AppSettings::menuBarStyleKey), QStringLiteral("equalizer"));
    EXPECT_EQ(defaults.value(AppSettings::hasCompletedOnboardingKey), true);
    EXPECT_EQ(defaults.value(AppSettings::openPanelOnLaunchKey), false);

    // As at a quit: what is still waiting for the store's writer reaches the file now.
    ASSERT_TRUE(defaults.synchronize());
    UserDefaults reopened(defaultsPath());
    // A separate store and settings over the same file must see the three values.
    const AppSettings next(reopened, services);
    EXPECT_EQ(next.menuBarStyle(), MenuBarIconStyle::equalizer);
    EXPECT_TRUE(next.hasCompletedOnboarding());
    EXPECT_FALSE(next.openPanelOnLaunch());
}

TEST_F(AppSettingsTest, LaunchAtLoginWritesAndRemovesTheAutostartEntry)
{
    const auto settings = makeSettings();
    // Collects messages of the "quillmere.app" category during the test.
    LogCapture log("quillmere.app");

    settings->setLaunchAtLogin(true);
    EXPECT_EQ(defaults.value(AppSettings::launchAtLoginKey), true);
    QFile entry(autostartEntry());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    entry.close();
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(
        text.contains(QStringLiteral("\nExec=\"%1\"\n").arg(QCoreApplication::applicationFilePath())));

    settings->setLaunchAtLogin(false);
    EXPECT_EQ(defaults.value(AppSettings::launchAtLoginKey), false);
    EXPECT_FALSE(QFile::exists(autostartEntry()));
    // A second removal, with the entry already gone, must log nothing.
    settings->setLaunchAtLogin(false);
    EXPECT_TRUE(log.messages().isEmpty()) << "removing an entry that is already gone is no failure";
    EXPECT_TRUE(services.calls().isEmpty());
}

TEST_F(AppSettingsTest, FailedRegistrationIsLoggedOnceAndKeepsTheUsersChoice)
{
    // A file where the autostart folder should be: nothing can be written below it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("config")));
    // A plain file named autostart makes creating the entry inside it fail.
    QFile blocker(dir.filePath(QStringLiteral("config/autostart")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    const auto settings = makeSettings();
    LogCapture log("quillmere.app");
    settings->setLaunchAtLogin(true);

    // The failure is logged once, but the setting and the stored value still say true.
    EXPECT_TRUE(settings->launchAtLogin());
    EXPECT_EQ(defaults.value(AppSettings::launchAtLoginKey), true);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().startsWith(QStringLiteral("Quillmere: launch-at-login failed: ")));
}

TEST_F(AppSettingsTest, FailedRemovalIsLoggedOnceAndKeepsTheUsersChoice)
{
    // A non-empty folder in place of the entry cannot be removed as a file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("config/autostart/quillmere.desktop/inside")));
    // Stored true first, so turning the setting off has an entry to remove.
    defaults.setValue(AppSettings::launchAtLoginKey, true);

    const auto settings = makeSettings();
    LogCapture log("quillmere.app");
    settings->setLaunchAtLogin(false);

    // After the failed removal the choice reads false and stays stored as false, with one log
    // line.
    EXPECT_FALSE(settings->launchAtLogin());
    EXPECT_EQ(defaults.value(AppSettings::launchAtLoginKey), false);
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_TRUE(log.messages().first().startsWith(
        QStringLiteral("Quillmere: launch-at-login failed: Could not remove ")));
}

} // namespace
