// SPDX-License-Identifier: GPL-3.0-or-later
#include "SettingsFixture.h"

#include "ui/kit/KitWidgetTesting.h"
#include "ui/kit/Palette.h"
#include "ui/kit/PlainButton.h"
#include "ui/kit/SegmentedChips.h"
#include "ui/settings/AboutSettingsView.h"
#include "ui/settings/DevicesSettingsView.h"
#include "ui/settings/GeneralSettingsView.h"
#include "ui/settings/SettingsView.h"
#include "ui/settings/SwitchToggle.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

namespace {

class GeneralSettingsViewTest : public SettingsFixture {
protected:
    // Dereferences the window, so openWindow must already have run.
    GeneralSettingsView& page() { return *window->view()->generalPage(); }

    QStringList tabTexts() const
    {
        QStringList texts;
        for (int index = 0; index < window->view()->tabs()->count(); ++index)
            texts.append(window->view()->tabs()->tabText(index));
        return texts;
    }

    // Tab names in the current language, in the view's tab order.
    QStringList expectedTabs() const
    {
        return {localization->t(QStringLiteral("settings.general")),
                localization->t(QStringLiteral("settings.devices")),
                localization->t(QStringLiteral("settings.about"))};
    }

    // Group titles are the translated keys in upper case.
    QStringList expectedGroups() const
    {
        QStringList titles;
        for (const char* key :
             {"settings.language", "settings.appearance", "settings.general", "settings.devices"})
            titles.append(localization->t(QString::fromLatin1(key)).toUpper());
        return titles;
    }

    // Emits activated with the enum's value as the index. This relies on the picker listing
    // languages in AppLanguage order, as the itemText checks below confirm.
    void pick(AppLanguage language) { Q_EMIT page().languagePicker()->activated(int(language)); }
};

TEST_F(GeneralSettingsViewTest, ALanguageChangeRelabelsTabsAndGroupsAtOnceAndTheCurrentOneStoresNothing)
{
    openWindow();
    // The settings window opens at a fixed 540 by 430.
    EXPECT_EQ(window->size(), QSize(540, 430));
    EXPECT_EQ(tabTexts(), (QStringList{"General", "Devices", "About"}));
    EXPECT_EQ(page().groupTitles(), (QStringList{"LANGUAGE", "APPEARANCE", "GENERAL", "DEVICES"}));

    // Choosing the language already in use writes no value under the storage key.
    pick(AppLanguage::english);
    EXPECT_FALSE(defaults->value(LocalizationManager::storageKey).isValid())
        << "the current language stores nothing";

    pick(AppLanguage::german);
    EXPECT_EQ(localization->language(), AppLanguage::german);
    // German is stored under its short code, "de".
    EXPECT_EQ(defaults->value(LocalizationManager::storageKey), QVariant(QStringLiteral("de")));
    EXPECT_EQ(tabTexts(), expectedTabs());
    // Guards against the expected texts being English fallbacks that would match the English tab
    // names.
    EXPECT_NE(tabTexts().first(), QStringLiteral("General"));
    EXPECT_EQ(page().groupTitles(), expectedGroups());
    EXPECT_EQ(page().replayButton()->text(), localization->t(QStringLiteral("onboarding.replay")));
    EXPECT_EQ(window->windowTitle(), localization->t(QStringLiteral("settings.title")));
    // The picker keeps each language's own name.
    EXPECT_EQ(page().languagePicker()->itemText(int(AppLanguage::english)), QStringLiteral("English"));
    EXPECT_EQ(page().languagePicker()->itemText(int(AppLanguage::german)), QStringLiteral("Deutsch"));
    EXPECT_EQ(page().languagePicker()->currentIndex(), int(AppLanguage::german));
}

TEST_F(GeneralSettingsViewTest, ThemeAndIconChoicesStoreAndApplyAgainWhenClickedWhileCurrent)
{
    openWindow();
    int themeChanges = 0;
    int styleChanges = 0;
    QObject::connect(settings.get(), &AppSettings::themeChanged, [&] { ++themeChanges; });
    QObject::connect(settings.get(), &AppSettings::menuBarStyleChanged, [&] { ++styleChanges; });
    // The appearance is first moved away from dark, so clicking dark, the current theme, visibly
    // applies it again.
    services.setAppearance(ApplicationServices::Appearance::followSystem);

    // The theme chips are system, dark, light; dark is the default.
    SegmentedChipsBase* chips = page().themeChips();
    // Chip 1 is dark, the default. Clicking it still emits themeChanged once and stores "dark".
    click(chips, chips->chipRects()[1].center().toPoint());
    EXPECT_EQ(themeChanges, 1);
    EXPECT_EQ(defaults->value(AppSettings::themeKey), QVariant(QStringLiteral("dark")));
    EXPECT_EQ(services.appearance(), ApplicationServices::Appearance::dark) << "applied again";

    // Chip 2 is light; it reaches both the services' colour scheme and the window's root.
    click(page().themeChips(), page().themeChips()->chipRects()[2].center().toPoint());
    EXPECT_EQ(settings->theme(), AppTheme::light);
    EXPECT_EQ(services.colorScheme(), ThemedRoot::ColorScheme::Light);
    EXPECT_EQ(window->root()->colorScheme(), ThemedRoot::ColorScheme::Light);

    page().iconStyleButton(MenuBarIconStyle::brand)->click();
    // Only the click on brand has been counted so far; equalizer is clicked afterwards.
    EXPECT_EQ(styleChanges, 1);
    EXPECT_EQ(defaults->value(AppSettings::menuBarStyleKey), QVariant(QStringLiteral("brand")));
    page().iconStyleButton(MenuBarIconStyle::equalizer)->click();
    EXPECT_EQ(defaults->value(AppSettings::menuBarStyleKey), QVariant(QStringLiteral("equalizer")));
    EXPECT_EQ(page().iconStyleButton(MenuBarIconStyle::waveform)->toolTip(), QStringLiteral("Waveform"));
}

TEST_F(GeneralSettingsViewTest, SwitchesAreBoundBothWaysAndReplayLeavesTheOnboardingFlag)
{
    openWindow();
    // setElsewhere changes the setting through AppSettings rather than the switch, which checks
    // that the switch follows the setting back.
    struct Case {
        SwitchToggle* toggle;
        QString key;
        std::function<bool()> read;
        std::function<void(bool)> setElsewhere;
    };
    const Case cases[] = {
        {page().openPanelOnLaunchSwitch(), AppSettings::openPanelOnLaunchKey,
         [this] { return settings->openPanelOnLaunch(); },
         [this](bool on) { settings->setOpenPanelOnLaunch(on); }},
        {page().showDockIconSwitch(), AppSettings::showDockIconKey,
         [this] { return settings->showDockIcon(); }, [this](bool on) { settings->setShowDockIcon(on); }},
        {page().launchAtLoginSwitch(), AppSettings::launchAtLoginKey,
         [this] { return settings->launchAtLogin(); }, [this](bool on) { settings->setLaunchAtLogin(on); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // Each switch starts at the stored value, flips it on click, writes the flipped value
        // under its key, and follows a change made elsewhere back to the original.
        const bool before = c.read();
        EXPECT_EQ(c.toggle->isChecked(), before);
        c.toggle->click();
        EXPECT_EQ(c.read(), !before);
        EXPECT_EQ(defaults->value(c.key), QVariant(!before));
        c.setElsewhere(before);
        EXPECT_EQ(c.toggle->isChecked(), before);
    }

    // The task-bar switch changes the window's kind at once.
    page().showDockIconSwitch()->click();
    // The loop restored every setting, so this first click shows the task-bar entry and gives a
    // normal window; the second click makes it a tool window again.
    EXPECT_EQ(window->windowType(), Qt::Window);
    page().showDockIconSwitch()->click();
    EXPECT_EQ(window->windowType(), Qt::Tool);
    // Changing the window type must not leave the window hidden.
    EXPECT_TRUE(window->isVisible());

    page().replayButton()->click();
    // Replay shows the welcome pages once and leaves the completed-onboarding key unset.
    EXPECT_EQ(welcomePagesShown, 1);
    EXPECT_FALSE(defaults->value(AppSettings::hasCompletedOnboardingKey).isValid());
}

TEST_F(GeneralSettingsViewTest, TheResetDialogsCancelKeepsEveryStateAndItsConfirmResetsThem)
{
    openWindow();
    const QString id = QString::fromLatin1(player);
    // A volume and mute on the player create per-application state for the reset to clear.
    engine->setVolume(0.4f, id);
    engine->setMuted(true, id);
    const AudioEngine::AppStateMap adjusted = engine->appStates();
    ASSERT_FALSE(adjusted.isEmpty());

    // ASSERT_NE inside this lambda only returns from the lambda on failure; the test goes on to
    // the next step.
    auto answer = [this](QMessageBox::ButtonRole role) {
        page().resetButton()->click();
        QMessageBox* dialog = page().resetConfirmation();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->text(), localization->t(QStringLiteral("settings.resetAll")));
        EXPECT_EQ(dialog->informativeText(), localization->t(QStringLiteral("settings.resetAllBody")));
        for (QAbstractButton* button : dialog->buttons()) {
            if (dialog->buttonRole(button) == role) {
                button->click();
                break;
            }
        }
        // The dialog is deleted later; flushing that deletion lets resetConfirmation report no
        // dialog.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(page().resetConfirmation(), nullptr);
    };

    // Cancel leaves the application states exactly as they were.
    answer(QMessageBox::RejectRole);
    EXPECT_EQ(engine->appStates(), adjusted);

    // Confirming clears every application state but leaves the theme at its default.
    answer(QMessageBox::DestructiveRole);
    EXPECT_TRUE(engine->appStates().isEmpty());
    EXPECT_EQ(settings->theme(), AppTheme::dark) << "the reset changes no setting";
}

// The contrast ratio of two opaque colours, from their relative luminance.
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each channel is made linear, then weighted by how bright it looks.
    const auto luminance = [](const QColor& colour) {
        const auto linear = [](double c) {
            return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
               0.0722 * linear(colour.blueF());
    };
    const double first = luminance(a);
    const double second = luminance(b);
    // The lighter colour is always divided by the darker, so the ratio is at least 1 whatever the
    // argument order; white on black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

TEST_F(GeneralSettingsViewTest, TheScrollBarHandleStandsOutFromThePageInEitherTheme)
{
    openWindow();
    QScrollBar* bar = page().verticalScrollBar();
    // With no scroll bar the test fails here instead of sampling pixels from a hidden widget.
    ASSERT_TRUE(bar->isVisible()) << "the page is taller than the window";
    // At value 0 the handle sits at the top, so a point 10 pixels down falls on it.
    bar->setValue(0);
    for (auto appearance : {ApplicationServices::Appearance::dark, ApplicationServices::Appearance::light}) {
        SCOPED_TRACE(int(appearance));
        services.setAppearance(appearance);
        QCoreApplication::processEvents();
        // Rendered after each appearance change so the pixels reflect the current theme.
        const QImage image = kittest::render(*window);
        // Near the top of the handle, and the page just left of the bar.
        const QPoint handle = bar->mapTo(window.get(), QPoint(bar->width() / 2, 10));
        const QColor shown = image.pixelColor(handle);
        // One bar width to the left of the sampled handle point lies on the page itself.
        const QColor behind = image.pixelColor(handle - QPoint(bar->width(), 0));
        EXPECT_GE(contrast(shown, behind), 2.5)
            << shown.name().toStdString() << " on " << behind.name().toStdString();
    }
    // The other pages' bars draw the same way.
    EXPECT_EQ(window->view()->devicesPage()->verticalScrollBar()->style(), bar->style());
    EXPECT_EQ(window->view()->aboutPage()->verticalScrollBar()->style(), bar->style());
}

} // namespace
