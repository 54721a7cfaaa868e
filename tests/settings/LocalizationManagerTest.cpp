// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/LocalizationManager.h"
#include "platform/system/NameCollation.h"
#include "platform/system/UserDefaults.h"
#include "settings/L10nTables.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace {

// Each test gets a fresh temporary folder and defaults file. A choice stored by one manager is
// therefore seen by later managers in the same test, but never by another test.
class LocalizationManagerTest : public ::testing::Test {
protected:
    // Tests pass their own tables to control exactly which keys each language holds; by default
    // the built-in tables are used.
    std::unique_ptr<LocalizationManager>
    makeManager(const QStringList& preferred, const QHash<AppLanguage, QString>& tables = L10nTables::raw())
    {
        return std::make_unique<LocalizationManager>(defaults, preferred, tables);
    }

    // The folder is declared before the defaults so it exists when the defaults take a path inside
    // it, and it outlives them on destruction.
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("defaults.json"))};
};

// The stored code wins only when it exactly matches a language code. Otherwise the first preferred
// language that maps to an app language is used. For example, stored "zh-hans" is not an exact
// code, so fr-FR gives French. Stored "klingon" falls through pt-BR, which is unknown, to ko-KR
// and gives Korean. A stored list, which is not a string, is ignored in favour of en-US.
TEST_F(LocalizationManagerTest, StartsWithTheStoredCodeElseThePreferredLanguages)
{
    const struct {
        QVariant stored;
        QStringList preferred;
        AppLanguage expected;
    } cases[] = {
        {QVariant(), {"de-DE"}, AppLanguage::german},
        {QVariant(), {}, AppLanguage::english},
        {QStringLiteral("ja"), {"de-DE"}, AppLanguage::japanese},
        {QStringLiteral("zh-Hant"), {}, AppLanguage::traditionalChinese},
        {QStringLiteral("zh-hans"), {"fr-FR"}, AppLanguage::french},
        {QStringLiteral("klingon"), {"pt-BR", "ko-KR"}, AppLanguage::korean},
        {QStringList{QStringLiteral("es")}, {"en-US"}, AppLanguage::english},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString() + " / " + c.preferred.join(u',').toStdString());
        // An invalid variant means "nothing stored", so the key is removed and the previous case's
        // value cannot carry over.
        if (c.stored.isValid()) {
            defaults.setValue(LocalizationManager::storageKey, c.stored);
        } else {
            defaults.remove(LocalizationManager::storageKey);
        }
        const auto manager = makeManager(c.preferred);
        EXPECT_EQ(manager->language(), c.expected);
        // Comparing against the expected language's own parsed table shows the active table
        // changed, not just the reported language.
        EXPECT_EQ(manager->t(QStringLiteral("settings.language")),
                  L10nTables::parse(L10nTables::raw().value(c.expected))
                      .value(QStringLiteral("settings.language")));
        // What the user never picked is neither written nor corrected.
        EXPECT_EQ(defaults.value(LocalizationManager::storageKey), c.stored);
    }
}

// French is already what the system would give, so picking it emits no signal and writes nothing.
// A later start with Spanish preferred then gets Spanish.
TEST_F(LocalizationManagerTest, ChoosingTheCurrentLanguageStoresNothing)
{
    const auto manager = makeManager({"fr-FR"});
    int changes = 0;
    QObject::connect(manager.get(), &LocalizationManager::languageChanged, [&] { ++changes; });

    manager->setLanguage(AppLanguage::french);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(defaults.contains(LocalizationManager::storageKey));
    EXPECT_EQ(makeManager({"es-ES"})->language(), AppLanguage::spanish)
        << "the next start follows the system again";
}

// The handler calls t() while the signal is being delivered. Getting the German text proves the
// table was swapped before observers were told.
TEST_F(LocalizationManagerTest, ChangingLanguageSwapsTheTableBeforeTellingObserversAndStoresTheCode)
{
    const auto manager = makeManager({"en-US"});
    QStringList seen;
    QObject::connect(manager.get(), &LocalizationManager::languageChanged, [&](AppLanguage language) {
        seen.append(rawValue(language) + u' ' + manager->t(QStringLiteral("settings.themeSystem")));
    });

    manager->setLanguage(AppLanguage::german);
    EXPECT_EQ(seen, QStringList{QStringLiteral("de System folgen")});
    EXPECT_EQ(manager->language(), AppLanguage::german);
    // The stored value is the language's code, "de", not a name or number.
    EXPECT_EQ(defaults.value(LocalizationManager::storageKey), QStringLiteral("de"));
    EXPECT_EQ(makeManager({"en-US"})->language(), AppLanguage::german) << "the choice outlives the manager";
}

// The German table lacks "b" and "count", so those come from English. A key found nowhere comes
// back as itself.
TEST_F(LocalizationManagerTest, LookUpFallsBackToEnglishThenToTheKey)
{
    const QHash<AppLanguage, QString> tables{
        {AppLanguage::english, QStringLiteral("a=English A\nb=English B\nempty=x\ncount=%d devices")},
        {AppLanguage::german, QStringLiteral("a=Deutsch A\nempty=")},
    };
    const auto manager = makeManager({"de"}, tables);
    EXPECT_EQ(manager->t(QStringLiteral("a")), QStringLiteral("Deutsch A"));
    EXPECT_EQ(manager->t(QStringLiteral("b")), QStringLiteral("English B"));
    // German has "empty" with no text, and that empty text is returned instead of falling back to
    // English's "x".
    EXPECT_EQ(manager->t(QStringLiteral("empty")), QString()) << "an empty text is a valid answer";
    EXPECT_EQ(manager->t(QStringLiteral("count")), QStringLiteral("%d devices"));
    EXPECT_EQ(manager->t(QStringLiteral("nowhere.key")), QStringLiteral("nowhere.key"));

    // A language without a table reads the English one.
    manager->setLanguage(AppLanguage::korean);
    EXPECT_EQ(manager->t(QStringLiteral("a")), QStringLiteral("English A"));
}

// The Korean text keeps "%d" for the caller to fill in.
TEST_F(LocalizationManagerTest, BuiltInLookUpsLeaveThePlaceholderUnfilled)
{
    const auto manager = makeManager({"ko-KR"});
    EXPECT_EQ(manager->t(QStringLiteral("common.devicesCount")), QStringLiteral("장치 %d개"));
    EXPECT_EQ(manager->t(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
}

} // namespace

// Swedish is not an app language, so German is chosen and the collation locale follows it.
// Choosing Japanese moves it again. Plain text order would put "10" before "2", so the last check
// shows digits compare as numbers.
TEST_F(LocalizationManagerTest, NamesAreOrderedTheWayTheInterfaceLanguageOrdersThem)
{
    const auto manager = makeManager({"sv-SE", "de-DE"});
    EXPECT_EQ(NameCollation::locale().language(), QLocale::German);
    manager->setLanguage(AppLanguage::japanese);
    EXPECT_EQ(NameCollation::locale().language(), QLocale::Japanese);
    // Whatever the language, digit runs still compare as numbers.
    EXPECT_TRUE(NameCollation::lessThan(QStringLiteral("Speakers 2"), QStringLiteral("speakers 10")));
}
