// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/UserDefaults.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <future>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("defaults.json")); }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray readFile(const QString& name) const
    {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }
};

TEST_F(UserDefaultsTest, ValuesReadBackWithTheirTypeInANewStore)
{
    const QList<std::pair<QString, QVariant>> cases = {
        {"flag", true},
        {"offFlag", false},
        {"number", 2.5},
        {"text", QStringLiteral("dark")},
        {"emptyText", QString()},
        {"emptyList", QStringList()},
        {"oneElementList", QStringList{QStringLiteral("speakers")}},
        {"list", QStringList{QStringLiteral("a"), QStringLiteral("b")}},
        {"data", QByteArray("\x00\x01{json}", 8)},
    };
    {
        UserDefaults defaults(path());
        for (const auto& [key, value] : cases)
            defaults.setValue(key, value);
    }
    UserDefaults reread(path());
    for (const auto& [key, value] : cases) {
        SCOPED_TRACE(key.toStdString());
        const QVariant stored = reread.value(key);
        EXPECT_EQ(stored.typeId(), value.typeId());
        EXPECT_EQ(stored, value);
    }
    EXPECT_FALSE(reread.value(QStringLiteral("missing")).isValid());
    EXPECT_FALSE(reread.contains(QStringLiteral("missing")));
}

TEST_F(UserDefaultsTest, FileIsOneJsonObjectInTheDocumentedForm)
{
    {
        UserDefaults defaults(path());
        defaults.setValue(QStringLiteral("Quillmere.showDockIcon"), true);
        defaults.setValue(QStringLiteral("Quillmere.hiddenDevices.v1"), QStringList{QStringLiteral("hdmi")});
        defaults.setValue(QStringLiteral("Quillmere.appStates.v1"), QByteArray("{}"));
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(object.value("Quillmere.showDockIcon"), QJsonValue(true));
    EXPECT_EQ(object.value("Quillmere.hiddenDevices.v1").toArray().at(0).toString(), "hdmi");
    EXPECT_EQ(object.value("Quillmere.appStates.v1").toObject().value("$data").toString(), "e30=");
}

TEST_F(UserDefaultsTest, RemoveAndUnreadableFile)
{
    UserDefaults defaults(path());
    defaults.setValue(QStringLiteral("key"), 1.0);
    defaults.remove(QStringLiteral("key"));
    EXPECT_FALSE(UserDefaults(path()).contains(QStringLiteral("key")));

    // A file that is not JSON reads as empty rather than failing the program.
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not json");
    file.close();
    EXPECT_FALSE(UserDefaults(path()).value(QStringLiteral("key")).isValid());
}

// A killed program can leave an empty lock (it names no owner, so it only looks stale once it is
// old) and a half-written save. Neither may hold up the next write, which takes a moment at most:
// the deadline below is far longer than any write and far shorter than any lock's staleness.
TEST_F(UserDefaultsTest, LeftoversOfAKilledWriteNeitherStallTheNextOneNorStay)
{
    {
        UserDefaults defaults(path());
        defaults.setValue(QStringLiteral("kept"), true);
    }
    writeFile(QStringLiteral("defaults.json.lock"), QByteArray());
    writeFile(QStringLiteral("defaults.json.saving"), QByteArray("{\"half\": "));

    UserDefaults defaults(path());
    auto write = std::async(std::launch::async, [&defaults] {
        defaults.setValue(QStringLiteral("theme"), QStringLiteral("light"));
    });
    ASSERT_EQ(write.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the write stalled";
    EXPECT_EQ(defaults.value(QStringLiteral("theme")), QStringLiteral("light"));
    EXPECT_TRUE(defaults.lastWriteSucceeded());

    UserDefaults reread(path());
    EXPECT_EQ(reread.value(QStringLiteral("theme")), QStringLiteral("light"));
    EXPECT_EQ(reread.value(QStringLiteral("kept")), true);
    EXPECT_EQ(files(), QStringList{QStringLiteral("defaults.json")});
}

// Two stores over one file (a test and the program, or two parts of one) each keep the other's
// changes: a write applies its one change to what the file holds now.
TEST_F(UserDefaultsTest, AWriteKeepsWhatAnotherStoreWroteMeanwhile)
{
    UserDefaults first(path());
    UserDefaults second(path());
    first.setValue(QStringLiteral("a"), 1.0);
    second.setValue(QStringLiteral("b"), 2.0);
    first.remove(QStringLiteral("c"));
    UserDefaults reread(path());
    EXPECT_EQ(reread.value(QStringLiteral("a")), 1.0);
    EXPECT_EQ(reread.value(QStringLiteral("b")), 2.0);
}

// Settings the program cannot read are the user's all the same: they are kept aside under a name
// that says why, with one log line saying where, and never overwritten by the next change.
TEST_F(UserDefaultsTest, AnUnreadableFileIsKeptAsideAndTheStoreStartsAfresh)
{
    struct Case {
        const char* what;
        QByteArray contents;
    };
    const Case cases[] = {
        {"not JSON", QByteArray("{\"Quillmere.theme\": \"light\",")},
        {"JSON but not an object", QByteArray("[\"Quillmere.theme\"]")},
        {"not text at all", QByteArray("\x00\xff\xfe{", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath(QStringLiteral("defaults.json"));
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write(c.contents);
        damaged.close();

        LogCapture log("quillmere.platform");
        UserDefaults defaults(file);
        EXPECT_FALSE(defaults.contains(QStringLiteral("Quillmere.theme")));
        defaults.setValue(QStringLiteral("Quillmere.theme"), QStringLiteral("dark"));

        const QString aside = file + QStringLiteral(".unreadable");
        QFile kept(aside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.contents);
        ASSERT_EQ(log.messages().size(), 1) << log.messages().join('\n').toStdString();
        EXPECT_TRUE(log.messages().front().contains(aside)) << log.messages().front().toStdString();
        EXPECT_EQ(UserDefaults(file).value(QStringLiteral("Quillmere.theme")), QStringLiteral("dark"));
    }
}

TEST_F(UserDefaultsTest, AnEarlierUnreadableFileIsNeverReplaced)
{
    writeFile(QStringLiteral("defaults.json"), QByteArray("first"));
    UserDefaults(path()).setValue(QStringLiteral("a"), true);
    writeFile(QStringLiteral("defaults.json"), QByteArray("second"));
    UserDefaults(path()).setValue(QStringLiteral("a"), true);
    EXPECT_EQ(readFile(QStringLiteral("defaults.json.unreadable")), "first");
    EXPECT_EQ(readFile(QStringLiteral("defaults.json.unreadable-2")), "second");

    // An empty file holds nothing to keep.
    writeFile(QStringLiteral("defaults.json"), QByteArray("  \n"));
    UserDefaults(path()).setValue(QStringLiteral("a"), true);
    EXPECT_EQ(files(),
              (QStringList{"defaults.json", "defaults.json.unreadable", "defaults.json.unreadable-2"}));
}

} // namespace
