// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings window's General page: the interface language, the theme and tray-icon style, the
// three start-up switches, the way back to the welcome page, and the reset of every application's
// audio settings behind a confirmation dialog. Every control stores and applies its change at
// once; the page keeps no state beyond the open dialog.

#include "SettingsPage.h"

#include "settings/AppLanguage.h"
#include "settings/AppTheme.h"
#include "settings/MenuBarIconStyle.h"
#include "ui/kit/RoleLabel.h"

#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <vector>

class AppSettings;
class AudioEngine;
class LocalizationManager;
class QAbstractButton;
class QComboBox;
class QHBoxLayout;
class QVBoxLayout;
class SegmentedChipsBase;
class SwitchToggle;
class PlainButton;

class GeneralSettingsView : public SettingsPage {
    Q_OBJECT
public:
    // `showWelcomePage` brings the welcome page up in the tray popup.
    GeneralSettingsView(AudioEngine& engine, AppSettings& settings, LocalizationManager& localization,
                        std::function<void()> showWelcomePage, QWidget* parent = nullptr);

    // Each language's own name, in the order of AppLanguage; not looked up.
    static QString nativeName(AppLanguage language);

    QComboBox* languagePicker() const { return m_language; }
    SegmentedChipsBase* themeChips() const { return m_themeChips; }
    QAbstractButton* iconStyleButton(MenuBarIconStyle style) const;
    SwitchToggle* launchAtLoginSwitch() const { return m_launchAtLogin; }
    SwitchToggle* showDockIconSwitch() const { return m_showDockIcon; }
    SwitchToggle* openPanelOnLaunchSwitch() const { return m_openPanelOnLaunch; }
    PlainButton* replayButton() const { return m_replay; }
    PlainButton* resetButton() const { return m_reset; }
    // The reset confirmation while it is shown, else null.
    QMessageBox* resetConfirmation() const { return m_confirmation; }
    // The group titles as shown, in order.
    QStringList groupTitles() const;

private:
    // The page's groups, built in reading order: creation order is the focus order.
    QWidget* buildLanguage();
    QWidget* buildAppearance();
    QWidget* buildGeneral();
    // One labelled switch bound to a setting and its change signal, added to `into`.
    SwitchToggle* switchRow(QVBoxLayout& into, const char* key, bool on, void (AppSettings::*set)(bool),
                            void (AppSettings::*changed)(bool));
    // The hint under the switches, with the way back to the welcome page.
    QHBoxLayout* buildWelcomeHint();
    QWidget* buildDevices();
    // Shows the settings' and the language's changes made elsewhere.
    void followSettings();
    // A label whose text follows the language.
    RoleLabel* label(const char* key, qreal size, QFont::Weight weight, RoleLabel::Role role);
    QWidget* group(const char* titleKey, QWidget* content);
    void relabel();
    void rebuildThemeChips();
    void confirmReset();

    AudioEngine& m_engine;
    AppSettings& m_settings;
    LocalizationManager& m_localization;
    std::function<void()> m_showWelcomePage;
    std::vector<std::function<void()>> m_relabel;
    QComboBox* m_language = nullptr;
    QWidget* m_themeHolder = nullptr;
    SegmentedChipsBase* m_themeChips = nullptr;
    std::vector<QAbstractButton*> m_iconButtons;
    SwitchToggle* m_launchAtLogin = nullptr;
    SwitchToggle* m_showDockIcon = nullptr;
    SwitchToggle* m_openPanelOnLaunch = nullptr;
    PlainButton* m_replay = nullptr;
    PlainButton* m_reset = nullptr;
    std::vector<QWidget*> m_groupHeaders;
    QPointer<QMessageBox> m_confirmation;
};
