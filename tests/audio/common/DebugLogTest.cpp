// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/common/DebugLog.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Tests the debug trace: whether it is on and where its lines go are set only by `configure`, and
// `reset` turns it off again. Each line gets a bracketed prefix and a newline. The trace file is
// emptied only when the first line is written, and a path that cannot be opened sends lines to
// standard error. `StandardErrorCapture` points descriptor 2 at a file and puts it back before
// reading, so each check sees only its own output. The fixture resets the trace after every test
// so no configuration carries into the next one.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sends standard error to a file for the fixture's life.
class StandardErrorCapture {
public:
    // Keeps a duplicate of descriptor 2 so `restore` can put the real standard error back. If
    // `dup` fails, `m_saved` is negative and `restore` does nothing.
    explicit StandardErrorCapture(const QString& path) : m_path(path), m_saved(::dup(2))
    {
        // `O_TRUNC` empties the file on every capture, so a loop iteration reads only what it
        // wrote. After `dup2`, descriptor 2 already refers to the file, so the opened descriptor
        // is no longer needed.
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StandardErrorCapture() { restore(); }
    // Ends the capture before reading, so any output after this call goes to the real standard
    // error again.
    QByteArray text()
    {
        restore();
        return readAll(m_path);
    }

private:
    void restore()
    {
        if (m_saved >= 0) {
            ::dup2(m_saved, 2);
            ::close(m_saved);
            // Marking the saved descriptor as used lets `text` and the destructor both call
            // `restore` without duplicating from a closed descriptor.
            m_saved = -1;
        }
    }
    QString m_path;
    int m_saved;
};

class DebugLogTest : public ::testing::Test {
protected:
    void TearDown() override { DebugLog::reset(); }

    // The files live in the fixture's temporary directory, which goes away with the fixture.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
};

} // namespace

// Whether and where the trace writes is the program's choice; the trace follows it as given.
TEST_F(DebugLogTest, TheChoiceDecidesWhetherAndWhereLinesGo)
{
    struct Case {
        const char* what;
        bool enabled;
        bool withPath;
        bool expectFile; // else standard error
    };
    // A file is expected only when the trace is on and a path is given. Being off with a path must
    // write nowhere.
    const Case cases[] = {
        {"off", false, false, false},
        {"off, a path alone does not switch it on", false, true, false},
        {"on, no path", true, false, false},
        {"on, to a file", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString traceFile = path("trace.log");
        // Removes the previous iteration's file so the `exists` check reflects this case alone.
        QFile::remove(traceFile);
        DebugLog::configure({.enabled = c.enabled, .filePath = c.withPath ? traceFile : QString()});
        EXPECT_EQ(DebugLog::isEnabled(), c.enabled);

        StandardErrorCapture capture(path("stderr.txt"));
        bool produced = false;
        // The closure form is checked through `produced`: when the trace is off, the text must
        // never be built.
        DebugLog::log([&] {
            produced = true;
            return QStringLiteral("first line");
        });
        DebugLog::log(QStringLiteral("ünïcode second"));
        // Read before the file checks, which also ends the redirection for this iteration.
        const QByteArray standardError = capture.text();
        // When the trace is off, nothing at all is expected, not even an empty line.
        const QByteArray expected = c.enabled ? "[Quillmere] first line\n[Quillmere] ünïcode second\n" : "";
        EXPECT_EQ(produced, c.enabled);
        EXPECT_EQ(QFile::exists(traceFile), c.expectFile);
        EXPECT_EQ(readAll(traceFile), c.expectFile ? expected : QByteArray());
        EXPECT_EQ(standardError, c.expectFile ? QByteArray() : expected);
        DebugLog::reset();
    }
}

// Nothing the trace can reach switches it on by itself: until the program chooses, it stays off,
// whatever the user's settings file says.
TEST_F(DebugLogTest, OffUntilConfiguredAndAfterReset)
{
    // With `false` this checks the state before any configuration; with `true` it checks that
    // `reset` undoes an enabled one.
    for (const bool configuredFirst : {false, true}) {
        SCOPED_TRACE(configuredFirst);
        if (configuredFirst)
            DebugLog::configure({.enabled = true, .filePath = QString()});
        DebugLog::reset();
        EXPECT_FALSE(DebugLog::isEnabled());
        StandardErrorCapture capture(path("stderr.txt"));
        DebugLog::log(QStringLiteral("unseen"));
        EXPECT_EQ(capture.text(), QByteArray());
    }
}

TEST_F(DebugLogTest, ExistingFileIsEmptiedOnlyWhenTheFirstLineIsWritten)
{
    const QString traceFile = path("old.log");
    {
        QFile file(traceFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an earlier run\n");
    }
    DebugLog::configure({.enabled = true, .filePath = traceFile});
    ASSERT_TRUE(DebugLog::isEnabled());
    // Configuring alone leaves the earlier run's contents in place.
    EXPECT_EQ(readAll(traceFile), QByteArray("an earlier run\n"));
    DebugLog::log(QStringLiteral("one"));
    DebugLog::log(QStringLiteral("two"));
    // The first write empties the file and the second one appends to it, so only this run's two
    // lines remain.
    EXPECT_EQ(readAll(traceFile), QByteArray("[Quillmere] one\n[Quillmere] two\n"));
}

TEST_F(DebugLogTest, UnopenablePathFallsBackToStandardError)
{
    // The folder does not exist inside the temporary directory, so the file cannot be opened.
    DebugLog::configure({.enabled = true, .filePath = path("no/such/folder/trace.log")});
    StandardErrorCapture capture(path("stderr.txt"));
    DebugLog::log(QStringLiteral("still here"));
    EXPECT_EQ(capture.text(), QByteArray("[Quillmere] still here\n"));
}

TEST(DebugLogFormatTest, FloatsReadBackExactlyAndAlwaysShowAFraction)
{
    // Each float is expected as the shortest text that reads back to the same value. A whole
    // number gets ".0" added, for example 48000.0f becomes "48000.0", while exponent form such as
    // "1e-05" gets no fraction added.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.0"}, {0.25f, "0.25"}, {1e-05f, "1e-05"},     {1.0f, "1.0"},
        {0.1f, "0.1"}, {-3.5f, "-3.5"}, {48000.0f, "48000.0"}, {0.6309573f, "0.6309573"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(DebugLog::formatFloat(value), QString::fromLatin1(text)) << text;
    // Items are quoted and joined by ", " inside brackets. A space inside an item stays inside its
    // quotes, and an empty list is just "[]".
    EXPECT_EQ(DebugLog::formatList({}), QStringLiteral("[]"));
    EXPECT_EQ(DebugLog::formatList({QStringLiteral("a"), QStringLiteral("b c")}),
              QStringLiteral("[\"a\", \"b c\"]"));
}
