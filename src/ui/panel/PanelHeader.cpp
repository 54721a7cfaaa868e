// SPDX-License-Identifier: GPL-3.0-or-later
#include "PanelHeader.h"

#include "settings/LocalizationManager.h"
#include "ui/kit/GlyphButton.h"
#include "ui/kit/KitFont.h"
#include "ui/kit/LogoMark.h"
#include "ui/kit/RoleLabel.h"
#include "ui/kit/SettingsGlyphLink.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

PanelHeader::PanelHeader(LocalizationManager& localization, QWidget* parent)
    : QWidget(parent), m_localization(localization)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 11, 12, 9);
    row->setSpacing(9);

    // The logo stays at 24 points and centred. The name column takes the stretch factor 1, which
    // pushes the settings and quit glyphs to the right edge.
    row->addWidget(new LogoMark(24, this), 0, Qt::AlignVCenter);
    auto* names = new QVBoxLayout;
    // Zero spacing keeps the subtitle directly under the title.
    names->setSpacing(0);
    m_title = new RoleLabel(KitFont::system(12.5, QFont::DemiBold), &Palette::textPrimary, this);
    m_subtitle = new RoleLabel(KitFont::system(8.5, QFont::Medium), &Palette::textTertiary, this);
    names->addWidget(m_title);
    names->addWidget(m_subtitle);
    row->addLayout(names, 1);

    m_settings = new SettingsGlyphLink(11, this);
    // The program's orderly quit (engine stopped, taps released) runs once the event loop returns.
    m_quit = new GlyphButton(
        QStringLiteral("power"), 11, false, &Palette::accent, std::nullopt, [] { QCoreApplication::quit(); },
        this);
    row->addWidget(m_settings, 0, Qt::AlignVCenter);
    row->addWidget(m_quit, 0, Qt::AlignVCenter);

    // This is a signal-to-signal connection: the header only announces the request and leaves
    // opening settings to whoever listens.
    connect(m_settings, &QAbstractButton::clicked, this, &PanelHeader::settingsRequested);
    connect(&localization, &LocalizationManager::languageChanged, this, &PanelHeader::applyTexts);
    // Texts are set here for the current language and again on every language change, including
    // the help of both glyphs.
    applyTexts();
}

void PanelHeader::applyTexts()
{
    // Title and subtitle come from the translation table, not the application's metadata, so they
    // follow the interface language.
    m_title->setText(m_localization.t(QStringLiteral("app.name")));
    m_subtitle->setText(m_localization.t(QStringLiteral("app.subtitle")));
    m_settings->setHelp(m_localization.t(QStringLiteral("common.settings")));
    m_quit->setHelp(m_localization.t(QStringLiteral("common.quit")));
}
