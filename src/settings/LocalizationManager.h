// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every text the interface shows comes from here: the manager holds the current interface
// language and its parsed table, answers look-ups by key, and switches language at run time.
// The language is the one the user picked (stored in the user defaults), else the one the
// system's preferred languages suggest, else English. Main thread only.

#include "settings/AppLanguage.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class UserDefaults;

class LocalizationManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppLanguage language READ language NOTIFY languageChanged)

public:
    // The user-defaults key of the language the user picked.
    static const QString storageKey;

    // The program's manager, over the standard user defaults and the system's preferred languages.
    static LocalizationManager& shared();

    // `preferredLanguages`, most preferred first, decide when no language was picked. `tables` holds
    // the table text of each language (the built-in ones unless a test gives its own); a language
    // without one reads the English table.
    LocalizationManager(UserDefaults& defaults, const QStringList& preferredLanguages,
                        const QHash<AppLanguage, QString>& tables, QObject* parent = nullptr);

    AppLanguage language() const { return m_language; }
    // Switches the interface language and remembers the choice; picking the current language does
    // nothing at all.
    void setLanguage(AppLanguage language);
    // The text of `key` in the current language, else in English, else the key itself. "%d" is
    // left for the caller to fill.
    QString t(const QString& key) const;

Q_SIGNALS:
    // Sent once the new table is in place, so observers that redraw see it.
    void languageChanged(AppLanguage language);

private:
    QHash<QString, QString> parsedTable(AppLanguage language) const;

    UserDefaults& m_defaults;
    const QHash<AppLanguage, QString> m_tables;
    AppLanguage m_language;
    QHash<QString, QString> m_table;
};
