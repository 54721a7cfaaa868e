// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LocalizationManager.h"

#include "platform/system/NameCollation.h"
#include "platform/system/UserDefaults.h"
#include "settings/L10nTables.h"

#include <QLocale>

const QString LocalizationManager::storageKey = QStringLiteral("Quillmere.language");

namespace {

AppLanguage initialLanguage(const UserDefaults& defaults, const QStringList& preferredLanguages)
{
    const QVariant stored = defaults.value(LocalizationManager::storageKey);
    if (stored.typeId() == QMetaType::QString) {
        if (const auto language = appLanguageFromRawValue(stored.toString())) {
            return *language;
        }
    }
    // Nothing is written back: until the user picks a language, each start asks the system again.
    return systemDefaultAppLanguage(preferredLanguages);
}

} // namespace

LocalizationManager& LocalizationManager::shared()
{
    static LocalizationManager* const manager =
        new LocalizationManager(UserDefaults::standard(), QLocale::system().uiLanguages(), L10nTables::raw());
    return *manager;
}

LocalizationManager::LocalizationManager(UserDefaults& defaults, const QStringList& preferredLanguages,
                                         const QHash<AppLanguage, QString>& tables, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_tables(tables),
      m_language(initialLanguage(defaults, preferredLanguages)), m_table(parsedTable(m_language))
{
    // Device and application lists are ordered the way the interface language orders names.
    NameCollation::setLocale(QLocale(rawValue(m_language)));
}

QHash<QString, QString> LocalizationManager::parsedTable(AppLanguage language) const
{
    const auto found = m_tables.constFind(language);
    return L10nTables::parse(found != m_tables.cend() ? *found : m_tables.value(AppLanguage::english));
}

void LocalizationManager::setLanguage(AppLanguage language)
{
    if (language == m_language) {
        return;
    }
    m_language = language;
    m_table = parsedTable(language);
    m_defaults.setValue(storageKey, rawValue(language));
    NameCollation::setLocale(QLocale(rawValue(language)));
    Q_EMIT languageChanged(language);
}

QString LocalizationManager::t(const QString& key) const
{
    if (const auto found = m_table.constFind(key); found != m_table.cend()) {
        return *found;
    }
    // A miss happens only for a key that stands in no table, so the English table is not kept.
    const QHash<QString, QString> english = L10nTables::parse(m_tables.value(AppLanguage::english));
    return english.value(key, key);
}
