// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings window's content: three tabs, General, Devices and About, each labelled with its
// text and glyph, on the canvas colour. The tab labels follow the language.

#include <QWidget>

#include <functional>

class AppSettings;
class AudioEngine;
class AboutSettingsView;
class DevicesSettingsView;
class GeneralSettingsView;
class LocalizationManager;
class QTabWidget;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    SettingsView(AudioEngine& engine, AppSettings& settings, LocalizationManager& localization,
                 std::function<void()> showWelcomePage, QWidget* parent = nullptr);

    QTabWidget* tabs() const { return m_tabs; }
    GeneralSettingsView* generalPage() const { return m_general; }
    DevicesSettingsView* devicesPage() const { return m_devices; }
    AboutSettingsView* aboutPage() const { return m_about; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void relabel();

    LocalizationManager& m_localization;
    QTabWidget* m_tabs = nullptr;
    GeneralSettingsView* m_general = nullptr;
    DevicesSettingsView* m_devices = nullptr;
    AboutSettingsView* m_about = nullptr;
};
