// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/L10nTables.h"

#include <gtest/gtest.h>

namespace {

using Table = QHash<QString, QString>;

// The keys every built-in table holds: the interface's 110, the 8 texts of a failed tap or a lost
// sound server, then the keys added since.
constexpr qsizetype keyCount = 119;

TEST(L10nTablesTest, ParseTrimsSplitsAtTheFirstEqualsAndSkipsWhatItCannotUse)
{
    const struct {
        const char* text;
        Table expected;
    } cases[] = {
        {"  a  =  b c \t", {{"a", "b c"}}},
        {"\u00a0a\u2003=\u3000b", {{"a", "b"}}},
        {"a==b", {{"a", "=b"}}},
        {"a=", {{"a", ""}}},
        {"=b", {}},
        {" = b", {}},
        {"#a=b", {}},
        {"  #a=b", {}},
        {"no separator", {}},
        {"a=1\na=2", {{"a", "2"}}},
        {"\n\n a=1 \n\n\tb=2\n", {{"a", "1"}, {"b", "2"}}},
        {"a=x # not a comment", {{"a", "x # not a comment"}}},
        {"a=%d items", {{"a", "%d items"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(L10nTables::parse(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

// The built-in tables are held to the strict form, line by line, so a key's position can be
// compared across languages.
QList<std::pair<QString, QString>> strictEntries(const QString& text)
{
    QList<std::pair<QString, QString>> entries;
    for (const QString& line : text.split(u'\n')) {
        const qsizetype separator = line.indexOf(u'=');
        EXPECT_GT(separator, 0) << line.toStdString();
        entries.append({line.left(separator), line.mid(separator + 1)});
    }
    return entries;
}

TEST(L10nTablesTest, EnglishTableHoldsTheKeysInOrderWithTheirTexts)
{
    const QString english = L10nTables::raw().value(AppLanguage::english);
    const auto entries = strictEntries(english);
    ASSERT_EQ(entries.size(), keyCount);
    EXPECT_EQ(entries.first(), std::make_pair(QStringLiteral("app.name"), QStringLiteral("Quillmere")));
    EXPECT_EQ(entries[9],
              std::make_pair(QStringLiteral("common.devicesCount"), QStringLiteral("%d devices")));
    EXPECT_EQ(entries[15], std::make_pair(QStringLiteral("common.settings"), QStringLiteral("Settings…")));
    EXPECT_EQ(entries[97], std::make_pair(QStringLiteral("onboarding.feature1.title"),
                                          QStringLiteral("Volume, per application")));
    EXPECT_EQ(entries[109],
              std::make_pair(QStringLiteral("settings.openPanelOnLaunchHint"),
                             QStringLiteral("Otherwise the app starts silently in the system tray.")));
    // After them, the failed tap's texts, each with the call's status where it has one.
    EXPECT_EQ(entries[110],
              std::make_pair(QStringLiteral("error.serverRefused"),
                             QStringLiteral("Tap failed: the sound server refused the request (%d)")));
    EXPECT_EQ(entries[116], std::make_pair(QStringLiteral("error.outputsNotReady"),
                                           QStringLiteral("Tap failed: the outputs were not ready in time")));
    EXPECT_EQ(entries[117], std::make_pair(QStringLiteral("error.serverStopped"),
                                           QStringLiteral("The sound server stopped; reconnecting…")));
    // The capture banner's retry, which is not the row menu's destructive reset.
    EXPECT_EQ(entries.last(), std::make_pair(QStringLiteral("permission.retry"), QStringLiteral("Retry")));
    EXPECT_EQ(L10nTables::parse(english).size(), keyCount);
}

TEST(L10nTablesTest, EveryBuiltInTableIsStrictAndMatchesTheEnglishKeys)
{
    const auto& tables = L10nTables::raw();
    ASSERT_EQ(tables.size(), 8);
    const auto english = strictEntries(tables.value(AppLanguage::english));
    for (AppLanguage language : allAppLanguages) {
        SCOPED_TRACE(rawValue(language).toStdString());
        ASSERT_TRUE(tables.contains(language));
        const QString text = tables.value(language);
        EXPECT_FALSE(text.contains(u'\r'));
        EXPECT_FALSE(text.endsWith(u'\n'));
        EXPECT_FALSE(text.contains(QStringLiteral("\n\n")));

        const auto entries = strictEntries(text);
        ASSERT_EQ(entries.size(), english.size());
        for (qsizetype i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(entries[i].first, english[i].first) << "line " << i + 1;
            EXPECT_EQ(entries[i].second.contains(QStringLiteral("%d")),
                      english[i].second.contains(QStringLiteral("%d")))
                << english[i].first.toStdString();
            EXPECT_FALSE(entries[i].second.trimmed().isEmpty()) << english[i].first.toStdString();
        }
        EXPECT_EQ(L10nTables::parse(text).size(), keyCount);
    }
}

// Simplified-only forms of the characters our Simplified Chinese texts use. The Traditional table
// is written by hand from the Simplified one, and a character carried over unconverted (the product
// name once read 奎尔梅) is easy to miss by eye. Forms that are also correct Traditional words (台,
// 后, 余, 于, 并, 托, 采, 里) are left out.
constexpr char16_t simplifiedOnlyForms[] =
    u"个为义们会体关内减则务动单发启响图声处备复实将尔应开强录态扬担择摇无时显"
    u"机权条构标栏样检欢没浅滚独现电盘码级线终统节获观规认让许设访证试语请调谢谱"
    u"软输运还这连选销问随隐静页顶预频题驻";

TEST(L10nTablesTest, TraditionalChineseTableWritesNoSimplifiedForm)
{
    const auto entries = strictEntries(L10nTables::raw().value(AppLanguage::traditionalChinese));
    const QString forms = QString::fromUtf16(simplifiedOnlyForms);
    for (const auto& [key, text] : entries) {
        for (const QChar c : text) {
            EXPECT_FALSE(forms.contains(c)) << key.toStdString() << ": " << QString(c).toStdString();
        }
    }
}

} // namespace
