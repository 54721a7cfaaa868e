// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The top of the panel: the logo, the application's name and subtitle, the settings link and the
// quit glyph.

#include <QWidget>

class GlyphButton;
class LocalizationManager;
class RoleLabel;
class SettingsGlyphLink;

class PanelHeader : public QWidget {
    Q_OBJECT
public:
    explicit PanelHeader(LocalizationManager& localization, QWidget* parent = nullptr);

    SettingsGlyphLink* settingsLink() const { return m_settings; }
    GlyphButton* quitButton() const { return m_quit; }
    RoleLabel* title() const { return m_title; }
    RoleLabel* subtitle() const { return m_subtitle; }

Q_SIGNALS:
    void settingsRequested();

private:
    void applyTexts();

    LocalizationManager& m_localization;
    RoleLabel* m_title = nullptr;
    RoleLabel* m_subtitle = nullptr;
    SettingsGlyphLink* m_settings = nullptr;
    GlyphButton* m_quit = nullptr;
};
