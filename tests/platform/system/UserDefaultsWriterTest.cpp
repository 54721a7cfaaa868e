// SPDX-License-Identifier: GPL-3.0-or-later
// When the store's writer writes: after a failure, on a backoff until it succeeds; after a write
// during which something changed, at once; and from what it holds, without reading the file back.
#include "UserDefaultsFaults.h"

#include "platform/system/UserDefaults.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstring>

namespace {

using namespace std::chrono_literals;
using Step = UserDefaultsFile::Step;

class UserDefaultsWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    UserDefaultsFaults faults{clock};

    QString path() const { return dir.filePath(QStringLiteral("defaults.json")); }
    QJsonObject stored() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object()
                                              : QJsonObject();
    }
    // Moves the clock to `at`, stopping a millisecond short first: a writer that acts early acts then.
    void moveClockTo(Clock::SteadyTimePoint at)
    {
        clock->advance(at - clock->steadyNow() - 1ms);
        clock->advance(1ms);
    }
    bool writesReach(int count)
    {
        return eventually([&] { return faults.taken(Step::Write) >= count; });
    }
};

// The disk is full, then a read-only remount, then full again, then it has room: no change or quit
// is needed for what the user changed to reach the disk, and each cause was logged once.
TEST_F(UserDefaultsWriterTest, AFailedWriteIsRetriedOnABackoffUntilItSucceeds)
{
    LogCapture log("quillmere.platform");
    UserDefaults defaults(path(), faults.options());
    faults.fail(Step::Write, ENOSPC);
    const Clock::SteadyTimePoint changed = clock->steadyNow();
    defaults.setValue(QStringLiteral("a"), 1.0);
    moveClockTo(changed + 500ms);
    ASSERT_TRUE(writesReach(1)) << "the first write never came";

    const std::chrono::milliseconds backoff[] = {500ms, 1s, 2s, 4s, 8s, 16s, 30s, 30s, 30s};
    std::vector<Clock::SteadyTimePoint> expected{changed + 500ms};
    for (std::size_t i = 0; i < std::size(backoff); ++i) {
        if (i == 3)
            faults.fail(Step::Write, EROFS);
        if (i == 5)
            faults.fail(Step::Write, ENOSPC);
        if (i == std::size(backoff) - 1)
            faults.fail(Step::Write, 0);
        expected.push_back(expected.back() + backoff[i]);
        moveClockTo(expected.back());
        ASSERT_TRUE(writesReach(int(expected.size()))) << "retry " << i + 1 << " never came";
    }
    EXPECT_EQ(faults.writeTimes(), expected);
    ASSERT_TRUE(eventually([&] { return stored().value(QStringLiteral("a")) == QJsonValue(1.0); }))
        << "the retry that succeeded did not write the change";
    EXPECT_TRUE(eventually([&] { return defaults.lastWriteSucceeded(); }));
    const QStringList messages = log.messages();
    ASSERT_EQ(messages.size(), 2) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.at(0).contains(QString::fromLocal8Bit(std::strerror(ENOSPC))));
    EXPECT_TRUE(messages.at(1).contains(QString::fromLocal8Bit(std::strerror(EROFS))));
    EXPECT_TRUE(messages.at(0).contains(dir.path()));

    // A success starts the backoff over.
    faults.fail(Step::Write, ENOSPC);
    const Clock::SteadyTimePoint changedAgain = clock->steadyNow();
    defaults.setValue(QStringLiteral("b"), 2.0);
    moveClockTo(changedAgain + 500ms);
    ASSERT_TRUE(writesReach(int(expected.size()) + 1));
    moveClockTo(changedAgain + 1000ms);
    ASSERT_TRUE(writesReach(int(expected.size()) + 2));
    EXPECT_EQ(faults.writeTimes().back(), changedAgain + 1000ms);
    EXPECT_EQ(log.messages().size(), 3) << "a cause logged again after a success is a new failure";
}

// A change made while a large file is written waits for that write to end, not for a delay of
// its own after it: a crash then loses at most about two writes.
TEST_F(UserDefaultsWriterTest, ChangesMadeDuringAWriteAreWrittenAsSoonAsItEnds)
{
    UserDefaults defaults(path(), faults.options());
    defaults.setValue(QStringLiteral("a"), 1.0);
    faults.holdNextWrite();
    clock->advance(500ms);
    ASSERT_TRUE(faults.waitUntilHeld());
    defaults.setValue(QStringLiteral("b"), 2.0);
    faults.release();
    // The clock stands still: only a write started by the end of the last one brings `b` to disk.
    EXPECT_TRUE(eventually([&] { return stored().value(QStringLiteral("b")) == QJsonValue(2.0); }))
        << "the change waited for another delay";
    EXPECT_EQ(stored().value(QStringLiteral("a")), QJsonValue(1.0));
    EXPECT_EQ(faults.taken(Step::Write), 2);
}

// Each write is made from what the store holds: the file is read once, when the store opens it,
// however many writes follow. Only a file that someone else wrote since is read again.
TEST_F(UserDefaultsWriterTest, WritesAreMadeFromMemoryWithoutReadingTheFileBack)
{
    {
        UserDefaults earlier(path(), 24h);
        earlier.setValue(QStringLiteral("kept"), QStringLiteral("from an earlier run"));
    }
    UserDefaults defaults(path(), faults.options(24h));
    ASSERT_EQ(faults.taken(Step::OpenToRead), 1);
    for (int i = 0; i < 5; ++i) {
        defaults.setValue(QStringLiteral("volume"), 0.1 * i);
        ASSERT_TRUE(defaults.synchronize());
    }
    EXPECT_EQ(faults.taken(Step::OpenToRead), 1) << "a write read the file back";
    EXPECT_EQ(faults.taken(Step::Write), 5);
    EXPECT_EQ(stored().value(QStringLiteral("kept")).toString(), QStringLiteral("from an earlier run"));
    EXPECT_DOUBLE_EQ(stored().value(QStringLiteral("volume")).toDouble(), 0.4);

    {
        UserDefaults other(path(), 24h);
        other.setValue(QStringLiteral("other"), true);
    }
    defaults.setValue(QStringLiteral("volume"), 1.0);
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(faults.taken(Step::OpenToRead), 2);
    EXPECT_EQ(stored().value(QStringLiteral("other")), QJsonValue(true));
    EXPECT_EQ(stored().value(QStringLiteral("volume")), QJsonValue(1.0));
}

} // namespace
