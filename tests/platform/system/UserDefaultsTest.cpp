// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/system/UserDefaults.h"
#include "platform/system/UserDefaultsFile.h"

#include "UserDefaultsFaults.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Step = UserDefaultsFile::Step;

// Long enough that the store's own writer never writes during a test: what reaches the file got
// there through synchronize() or the store's destruction.
constexpr std::chrono::milliseconds never = 24h;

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
    // What the file holds now, read as any other program would, without opening a store (which
    // would clear a live store's FILE.saving).
    QJsonObject stored() const
    {
        return QJsonDocument::fromJson(readFile(QStringLiteral("defaults.json"))).object();
    }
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
    UserDefaults defaults(path(), never);
    defaults.setValue(QStringLiteral("key"), 1.0);
    ASSERT_TRUE(defaults.synchronize());
    defaults.remove(QStringLiteral("key"));
    EXPECT_FALSE(defaults.contains(QStringLiteral("key")));
    ASSERT_TRUE(defaults.synchronize());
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

    UserDefaults defaults(path(), never);
    auto write = std::async(std::launch::async, [&defaults] {
        defaults.setValue(QStringLiteral("theme"), QStringLiteral("light"));
        return defaults.synchronize();
    });
    ASSERT_EQ(write.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the write stalled";
    EXPECT_TRUE(write.get());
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
    UserDefaults first(path(), never);
    UserDefaults second(path(), never);
    first.setValue(QStringLiteral("a"), 1.0);
    ASSERT_TRUE(first.synchronize());
    second.setValue(QStringLiteral("b"), 2.0);
    ASSERT_TRUE(second.synchronize());
    first.remove(QStringLiteral("c"));
    ASSERT_TRUE(first.synchronize());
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
        UserDefaults defaults(file, never);
        EXPECT_FALSE(defaults.contains(QStringLiteral("Quillmere.theme")));
        defaults.setValue(QStringLiteral("Quillmere.theme"), QStringLiteral("dark"));
        ASSERT_TRUE(defaults.synchronize());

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

// A fader drag changes a value at every pointer move: the change is the store's at once and the
// file follows a moment later, by itself.
TEST_F(UserDefaultsTest, AChangeIsReadAtOnceAndReachesTheFileShortlyAfter)
{
    {
        UserDefaults defaults(path(), never);
        defaults.setValue(QStringLiteral("volume"), 0.25);
        EXPECT_EQ(defaults.value(QStringLiteral("volume")), 0.25);
        EXPECT_FALSE(stored().contains(QStringLiteral("volume"))) << "the change waited on the disk";
        EXPECT_TRUE(defaults.synchronize());
        EXPECT_EQ(stored().value(QStringLiteral("volume")), QJsonValue(0.25));
    }

    UserDefaults defaults(path(), 10ms);
    defaults.setValue(QStringLiteral("volume"), 0.75);
    QElapsedTimer waited;
    waited.start();
    while (stored().value(QStringLiteral("volume")) != QJsonValue(0.75) && waited.elapsed() < 10000)
        std::this_thread::yield();
    EXPECT_EQ(stored().value(QStringLiteral("volume")), QJsonValue(0.75)) << "never written without a quit";
}

// The folder becomes writable again later (a full disk freed, a read-only mount remounted): by
// then nothing the user changed may be gone, and the log said once what went wrong and where.
TEST_F(UserDefaultsTest, AWriteThatFailsIsLoggedOnceAndNothingIsLost)
{
    struct Case {
        const char* what;
        std::function<void(const QString& folder, UserDefaultsFaults& faults)> block;
        std::function<void(const QString& folder, UserDefaultsFaults& faults)> unblock;
        int reason;
    };
    const Case cases[] = {
        {"a full disk", [](const QString&, UserDefaultsFaults& faults) { faults.fail(Step::Write, ENOSPC); },
         [](const QString&, UserDefaultsFaults& faults) { faults.fail(Step::Write, 0); }, ENOSPC},
        {"the settings folder removed",
         [](const QString& folder, UserDefaultsFaults&) { QDir(folder).removeRecursively(); },
         [](const QString& folder, UserDefaultsFaults&) { QDir().mkpath(folder); }, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        const QString folder = caseDir.filePath(QStringLiteral("quillmere"));
        const QString file = folder + QStringLiteral("/defaults.json");
        {
            UserDefaults defaults(file, never);
            defaults.setValue(QStringLiteral("kept"), true);
            ASSERT_TRUE(defaults.synchronize());
        }

        LogCapture log("quillmere.platform");
        // A clock that stands still: the retries on a backoff of their own are another test's.
        UserDefaultsFaults faults(std::make_shared<ManualClock>());
        UserDefaults defaults(file, faults.options(never));
        c.block(folder, faults);
        defaults.setValue(QStringLiteral("a"), 1.0);
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_FALSE(defaults.lastWriteSucceeded());
        defaults.setValue(QStringLiteral("b"), 2.0);
        defaults.remove(QStringLiteral("kept"));
        EXPECT_FALSE(defaults.synchronize());
        EXPECT_EQ(defaults.value(QStringLiteral("a")), 1.0);
        ASSERT_EQ(log.messages().size(), 1) << log.messages().join('\n').toStdString();
        EXPECT_TRUE(log.messages().front().contains(folder)) << log.messages().front().toStdString();
        EXPECT_TRUE(log.messages().front().contains(QString::fromLocal8Bit(std::strerror(c.reason))))
            << log.messages().front().toStdString();

        c.unblock(folder, faults);
        EXPECT_TRUE(defaults.synchronize());
        UserDefaults reread(file);
        EXPECT_EQ(reread.value(QStringLiteral("a")), 1.0);
        EXPECT_EQ(reread.value(QStringLiteral("b")), 2.0);
        EXPECT_FALSE(reread.contains(QStringLiteral("kept")));
    }
}

TEST_F(UserDefaultsTest, UnreadableFilesAreNumberedOnPastAHundred)
{
    writeFile(QStringLiteral("defaults.json.unreadable"), QByteArray("1"));
    for (int n = 2; n <= 100; ++n)
        writeFile(QStringLiteral("defaults.json.unreadable-%1").arg(n), QByteArray::number(n));
    writeFile(QStringLiteral("defaults.json"), QByteArray("newest"));

    UserDefaults(path()).setValue(QStringLiteral("a"), true);
    EXPECT_EQ(readFile(QStringLiteral("defaults.json.unreadable-100")), "100");
    EXPECT_EQ(readFile(QStringLiteral("defaults.json.unreadable-101")), "newest");
    EXPECT_EQ(UserDefaults(path()).value(QStringLiteral("a")), true);
}

// Whatever stands at the settings path, opening the store neither blocks nor takes it: a FIFO (or
// a link to one) would hold the program before its main loop for good, and a huge file would
// stall every start. Each is kept aside as an unreadable file and the store starts afresh.
TEST_F(UserDefaultsTest, WhatIsNoSettingsFileIsKeptAsideWithoutBlocking)
{
    const auto jsonOfSize = [](qint64 size) {
        const QByteArray head("{\"k\": \""), tail("\"}");
        return head + QByteArray(size - head.size() - tail.size(), 'a') + tail;
    };
    struct Case {
        const char* what;
        std::function<void(const QString& path)> make;
        bool keptAside;
    };
    const Case cases[] = {
        {"a FIFO", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0600); }, true},
        {"a link to a FIFO",
         [](const QString& p) {
             ::mkfifo(QFile::encodeName(p + QStringLiteral(".fifo")).constData(), 0600);
             QFile::link(p + QStringLiteral(".fifo"), p);
         },
         true},
        {"a folder", [](const QString& p) { QDir().mkdir(p); }, true},
        {"JSON one byte over the bound",
         [&](const QString& p) {
             QFile file(p);
             if (file.open(QIODevice::WriteOnly))
                 file.write(jsonOfSize(UserDefaultsFile::maximumSize + 1));
         },
         true},
        {"JSON at the bound",
         [&](const QString& p) {
             QFile file(p);
             if (file.open(QIODevice::WriteOnly))
                 file.write(jsonOfSize(UserDefaultsFile::maximumSize));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath(QStringLiteral("defaults.json"));
        c.make(file);
        const QFileInfo made(file);
        const bool madeLink = made.isSymLink(), madeFolder = made.isDir();
        const qint64 madeSize = made.size();

        LogCapture log("quillmere.platform");
        auto open = std::async(std::launch::async, [&file] {
            UserDefaults defaults(file, never);
            const bool read = defaults.contains(QStringLiteral("k"));
            defaults.setValue(QStringLiteral("theme"), QStringLiteral("dark"));
            return read && defaults.synchronize();
        });
        // A FIFO blocks for good; 16 MiB parsed and written back takes seconds on a loaded machine.
        const bool blocked = open.wait_for(60s) != std::future_status::ready;
        // Let a blocked store go before the test fails: a writer opening the FIFO ends each wait.
        while (open.wait_for(10ms) != std::future_status::ready) {
            const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        ASSERT_FALSE(blocked) << "opening the store blocked";
        EXPECT_EQ(open.get(), !c.keptAside) << "a readable file was not read";

        const QFileInfo aside(file + QStringLiteral(".unreadable"));
        EXPECT_EQ(aside.exists() || aside.isSymLink(), c.keptAside);
        EXPECT_TRUE(QFileInfo(file).isFile() && !QFileInfo(file).isSymLink());
        if (!c.keptAside)
            continue;
        EXPECT_EQ(aside.isSymLink(), madeLink);
        EXPECT_EQ(aside.isDir(), madeFolder);
        EXPECT_EQ(aside.size(), madeSize);
        EXPECT_EQ(log.messages().size(), 1) << log.messages().join('\n').toStdString();
        EXPECT_EQ(UserDefaults(file).value(QStringLiteral("theme")), QStringLiteral("dark"));
    }
}

// The store writes no file it would refuse to read: a change that would take the file past the
// size limit is refused (logged once) and the store keeps the old value, so the next start still
// reads every setting. A small limit shows it; the 16 MiB one is the same code. The size a value
// takes is counted exactly for every shape: a file of exactly the limit is written and read back.
TEST_F(UserDefaultsTest, AChangeThatWouldTakeTheFilePastTheSizeLimitIsRefused)
{
    const QList<std::pair<const char*, QVariant>> values = {
        {"a bool", true},
        {"a number", -0.1},
        {"a large number", 1e300},
        {"text to escape", QStringLiteral("\"quoted\" \\ line\nend \x01 \u00fcml\u00e4ut \U0001F3B5")},
        {"an empty list", QStringList()},
        {"a list", QStringList{QStringLiteral("a"), QStringLiteral("b\"c")}},
        {"no data", QByteArray()},
        {"one byte of data", QByteArray("\xff")},
        {"two bytes", QByteArray("ab")},
        {"three bytes", QByteArray("abc")},
        {"a kilobyte", QByteArray(1000, '\x07')},
    };
    const auto options = [](qint64 limit) {
        UserDefaults::Options options;
        options.writeDelay = never;
        options.sizeLimit = limit;
        return options;
    };
    const QString key = QStringLiteral("Quillmere.k\u00e9y");
    for (const auto& [what, value] : values) {
        SCOPED_TRACE(what);
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath(QStringLiteral("defaults.json"));
        qint64 size = 0;
        {
            UserDefaults measured(file, never);
            measured.setValue(QStringLiteral("other"), QStringLiteral("value"));
            measured.setValue(key, value);
            ASSERT_TRUE(measured.synchronize());
            size = QFileInfo(file).size();
        }
        QFile::remove(file);
        {
            LogCapture log("quillmere.platform");
            UserDefaults tooSmall(file, options(size - 1));
            tooSmall.setValue(QStringLiteral("other"), QStringLiteral("value"));
            tooSmall.setValue(key, value);
            EXPECT_FALSE(tooSmall.contains(key)) << "a change past the limit was taken";
            EXPECT_EQ(log.messages().size(), 1) << log.messages().join('\n').toStdString();
        }
        QFile::remove(file);
        {
            UserDefaults exact(file, options(size));
            exact.setValue(QStringLiteral("other"), QStringLiteral("value"));
            exact.setValue(key, value);
            EXPECT_EQ(exact.value(key), value) << "a change that fits was refused";
            ASSERT_TRUE(exact.synchronize());
        }
        EXPECT_EQ(QFileInfo(file).size(), size);
        EXPECT_EQ(UserDefaults(file, options(size)).value(key), value);
    }

    // The file is close to the limit, and a change would take it past: the change is refused,
    // logged once however often it is made, and the next start reads every setting. Making room
    // lets it in.
    LogCapture log("quillmere.platform");
    {
        UserDefaults defaults(path(), options(300));
        defaults.setValue(QStringLiteral("states"), QByteArray(150, 's'));
        defaults.setValue(QStringLiteral("theme"), QStringLiteral("dark"));
        for (int i = 0; i < 3; ++i)
            defaults.setValue(QStringLiteral("states"), QByteArray(180, 'S'));
        EXPECT_EQ(defaults.value(QStringLiteral("states")), QByteArray(150, 's'));
        defaults.remove(QStringLiteral("theme"));
        defaults.setValue(QStringLiteral("states"), QByteArray(160, 'S'));
        EXPECT_EQ(defaults.value(QStringLiteral("states")), QByteArray(160, 'S'));
    }
    EXPECT_EQ(log.messages().size(), 1) << log.messages().join('\n').toStdString();
    EXPECT_LE(QFileInfo(path()).size(), 300);
    EXPECT_EQ(UserDefaults(path(), options(300)).value(QStringLiteral("states")), QByteArray(160, 'S'));
}

} // namespace
