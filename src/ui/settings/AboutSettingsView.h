// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The settings window's About page: the logo, name and subtitle, the version, licence and
// sound-server pills, the licence and credits cards, and the link to the source code. It keeps no
// state; a new language lays it out again.

#include "SettingsPage.h"

#include <QUrl>

class LocalizationManager;
class PlainButton;

class AboutSettingsView : public SettingsPage {
    Q_OBJECT
public:
    // The licence pill's text, not translated.
    static QString licenceIdentifier();
    // What Quillmere needs of the system, named by the third pill.
    static QString requirement();
    // The project's source-code page, as the build configures it.
    static QUrl sourceAddress();
    // The application's version, "1.0" when it has none.
    static QString shortVersion();

    explicit AboutSettingsView(LocalizationManager& localization, QWidget* parent = nullptr);

    PlainButton* sourceLink() const { return m_sourceLink; }
    // The texts of the three pills, in order.
    QStringList pillTexts() const;

private:
    void rebuild();
    PlainButton* buildSourceLink(const QString& text);

    LocalizationManager& m_localization;
    PlainButton* m_sourceLink = nullptr;
};
