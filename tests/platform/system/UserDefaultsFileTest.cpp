// SPDX-License-Identifier: GPL-3.0-or-later
// What the store does to the files around its own: a link at the settings path, a file the system
// could not open or read just then, and whatever stands where a write is saved first.
#include "UserDefaultsFaults.h"

#include "platform/system/UserDefaults.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstring>
#include <functional>

#include <sys/stat.h>

namespace {

using namespace std::chrono_literals;
using Step = UserDefaultsFile::Step;

constexpr std::chrono::milliseconds never = 24h;

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

class UserDefaultsFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString settingsFolder() const { return dir.filePath(QStringLiteral("quillmere")); }
    QString path() const { return settingsFolder() + QStringLiteral("/defaults.json"); }
    void SetUp() override { QDir().mkpath(settingsFolder()); }
};

// The settings path is a link. To a file of ours (the user keeps it with their other configuration)
// it stays a link and the file is written; to another program's JSON, whose nested, array and null
// values a rewrite would drop, nothing is written through it. What stands beside the file a link
// names is never the store's to remove.
TEST_F(UserDefaultsFileTest, ALinkedFileIsWrittenOnlyWhenItHoldsNothingButSettings)
{
    struct Case {
        const char* what;
        QByteArray target;
        bool writtenThrough;
    };
    const Case cases[] = {
        {"another program's file",
         R"({"editor": {"fontSize": 12}, "recent": [1, 2], "proxy": null, "Quillmere.theme": "dark"})",
         false},
        {"a settings file of ours", "{\n    \"Quillmere.theme\": \"dark\"\n}\n", true},
        {"an empty file", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        const QString elsewhere = caseDir.filePath(QStringLiteral("elsewhere"));
        const QString link = caseDir.filePath(QStringLiteral("quillmere/defaults.json"));
        const QString target = elsewhere + QStringLiteral("/config.json");
        QDir().mkpath(elsewhere);
        QDir().mkpath(QFileInfo(link).absolutePath());
        writeFile(target, c.target);
        writeFile(target + QStringLiteral(".lock"), "theirs");
        writeFile(target + QStringLiteral(".saving"), "theirs");
        ASSERT_TRUE(QFile::link(target, link));

        LogCapture log("quillmere.platform");
        {
            UserDefaults defaults(link, never);
            defaults.setValue(QStringLiteral("Quillmere.volume"), 0.5);
            EXPECT_EQ(defaults.synchronize(), c.writtenThrough);
            defaults.setValue(QStringLiteral("Quillmere.volume"), 0.25);
            EXPECT_EQ(defaults.synchronize(), c.writtenThrough);
        }
        EXPECT_EQ(QFileInfo(link).symLinkTarget(), target);
        EXPECT_EQ(contents(target + QStringLiteral(".lock")), "theirs");
        EXPECT_EQ(contents(target + QStringLiteral(".saving")), "theirs");
        EXPECT_EQ(entries(elsewhere), (QStringList{"config.json", "config.json.lock", "config.json.saving"}));
        const QJsonObject written = QJsonDocument::fromJson(contents(target)).object();
        if (c.writtenThrough) {
            EXPECT_EQ(written.value("Quillmere.volume"), QJsonValue(0.25));
            EXPECT_EQ(log.messages(), QStringList());
        } else {
            EXPECT_EQ(contents(target), c.target) << "another program's file was rewritten";
            ASSERT_EQ(log.messages().size(), 1) << log.messages().join('\n').toStdString();
            EXPECT_TRUE(log.messages().front().contains(link)) << log.messages().front().toStdString();
        }
    }
}

// A link that named our file is pointed at another program's while the store runs: the next
// write looks at what the link names now.
TEST_F(UserDefaultsFileTest, ALinkPointedElsewhereWhileRunningIsLookedAtAgain)
{
    const QString ours = dir.filePath(QStringLiteral("ours.json"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.json"));
    const QByteArray theirText = R"({"list": [1, 2, 3]})";
    writeFile(ours, "{}");
    writeFile(theirs, theirText);
    ASSERT_TRUE(QFile::link(ours, path()));

    UserDefaults defaults(path(), never);
    defaults.setValue(QStringLiteral("a"), 1.0);
    ASSERT_TRUE(defaults.synchronize());
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_TRUE(QFile::link(theirs, path()));
    defaults.setValue(QStringLiteral("a"), 2.0);
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_EQ(contents(theirs), theirText);
    EXPECT_EQ(QJsonDocument::fromJson(contents(ours)).object().value("a"), QJsonValue(1.0));
}

// No descriptor or memory left at the moment the store opens its file says nothing about the
// file: it is neither kept aside as unreadable nor written over, and once it can be read the
// changes made meanwhile join what it holds.
TEST_F(UserDefaultsFileTest, AFileThatCouldNotBeReadIsNeitherKeptAsideNorOverwritten)
{
    struct Case {
        Step step;
        int error;
    };
    const Case cases[] = {
        {Step::OpenToRead, EMFILE}, {Step::OpenToRead, ENFILE}, {Step::OpenToRead, ENOMEM},
        {Step::Read, ENOMEM},       {Step::Read, EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::strerror(c.error));
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath(QStringLiteral("defaults.json"));
        {
            UserDefaults earlier(file, never);
            earlier.setValue(QStringLiteral("theme"), QStringLiteral("dark"));
        }
        const QByteArray before = contents(file);

        auto clock = std::make_shared<ManualClock>();
        UserDefaultsFaults faults(clock);
        faults.fail(c.step, c.error);
        LogCapture log("quillmere.platform");
        UserDefaults defaults(file, faults.options(never));
        EXPECT_FALSE(defaults.contains(QStringLiteral("theme")));
        defaults.setValue(QStringLiteral("volume"), 0.5);
        EXPECT_FALSE(defaults.synchronize()) << "written without knowing what the file holds";
        EXPECT_EQ(entries(caseDir.path()), QStringList{"defaults.json"});
        EXPECT_EQ(contents(file), before);
        ASSERT_EQ(log.messages().size(), 1) << log.messages().join('\n').toStdString();
        EXPECT_TRUE(log.messages().front().contains(QString::fromLocal8Bit(std::strerror(c.error))));

        faults.fail(c.step, 0);
        EXPECT_TRUE(defaults.synchronize());
        const QJsonObject written = QJsonDocument::fromJson(contents(file)).object();
        EXPECT_EQ(written.value("theme"), QJsonValue("dark"));
        EXPECT_EQ(written.value("volume"), QJsonValue(0.5));
    }
}

// Whatever stands where a write is saved first (a folder, a link, a FIFO, another writer's file
// under way) neither blocks the write nor is touched by it: the save goes beside it under a name
// of its own, and nothing of the store's is left behind.
TEST_F(UserDefaultsFileTest, WhatStandsAtTheSavingNameNeitherBlocksNorIsTouched)
{
    struct Case {
        const char* what;
        std::function<void(const QString& saving)> make;
        std::function<bool(const QString& saving)> untouched;
    };
    const QString outside = dir.filePath(QStringLiteral("outside.txt"));
    writeFile(outside, "outside");
    const Case cases[] = {
        {"a folder with a file in it",
         [](const QString& saving) {
             QDir().mkdir(saving);
             writeFile(saving + QStringLiteral("/inside"), "inside");
         },
         [](const QString& saving) { return contents(saving + QStringLiteral("/inside")) == "inside"; }},
        {"a link to a file elsewhere", [&](const QString& saving) { QFile::link(outside, saving); },
         [&](const QString& saving) {
             return QFileInfo(saving).symLinkTarget() == outside && contents(outside) == "outside";
         }},
        {"a FIFO", [](const QString& saving) { ::mkfifo(QFile::encodeName(saving).constData(), 0600); },
         [](const QString& saving) {
             struct stat status {};
             return ::lstat(QFile::encodeName(saving).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
         }},
        {"another writer's file", [](const QString& saving) { writeFile(saving, "half"); },
         [](const QString& saving) { return contents(saving) == "half"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath(QStringLiteral("defaults.json"));
        const QString saving = file + QStringLiteral(".saving");
        UserDefaults defaults(file, never);
        c.make(saving);
        for (double volume : {0.25, 0.5}) {
            defaults.setValue(QStringLiteral("volume"), volume);
            EXPECT_TRUE(defaults.synchronize());
        }
        EXPECT_TRUE(c.untouched(saving));
        EXPECT_EQ(entries(caseDir.path()), (QStringList{"defaults.json", "defaults.json.saving"}));
        EXPECT_EQ(UserDefaults(file, never).value(QStringLiteral("volume")), 0.5);
    }
}

} // namespace
