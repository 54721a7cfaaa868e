// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/UserDefaults.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("defaults.json")); }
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

} // namespace
