// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/common/DebugLog.h"
#include "platform/system/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Sends standard error to a file for the fixture's life.
class StandardErrorCapture {
public:
    explicit StandardErrorCapture(const QString& path) : m_path(path), m_saved(::dup(2))
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StandardErrorCapture() { restore(); }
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
            m_saved = -1;
        }
    }
    QString m_path;
    int m_saved;
};

class DebugLogTest : public ::testing::Test {
protected:
    void TearDown() override { DebugLog::reset(); }

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    void configure(const DebugLog::Switches& commandLine, std::optional<bool> verbose,
                   std::optional<QString> logPath)
    {
        QFile::remove(path("defaults.json"));
        UserDefaults defaults(path("defaults.json"));
        if (verbose)
            defaults.setValue(QStringLiteral("debugVerbose"), *verbose);
        if (logPath)
            defaults.setValue(QStringLiteral("debugLogPath"), *logPath);
        DebugLog::configure(commandLine, defaults);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(DebugLogTest, SwitchAndDestinationRules)
{
    struct Case {
        const char* what;
        bool verboseSwitch;
        std::optional<bool> verbose;
        bool pathInDefaults;
        bool pathOnCommandLine;
        bool expectEnabled;
        bool expectFile; // else standard error
    };
    const Case cases[] = {
        {"nothing set", false, std::nullopt, false, false, false, false},
        {"path alone does not switch on", false, false, true, false, false, false},
        {"--verbose, empty path", true, std::nullopt, false, false, true, false},
        {"--verbose with path default", true, std::nullopt, true, false, true, true},
        {"--logfile PATH", false, std::nullopt, false, true, true, true},
        {"--logfile PATH over debugVerbose false", false, false, false, true, true, true},
        {"debugVerbose with path", false, true, true, false, true, true},
        {"debugVerbose without path", false, true, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString traceFile = path("trace.log");
        QFile::remove(traceFile);
        DebugLog::Switches commandLine{c.verboseSwitch, QString()};
        if (c.pathOnCommandLine)
            commandLine.logFile = traceFile;
        // An empty default path counts as none.
        configure(commandLine, c.verbose, c.pathInDefaults ? traceFile : QString());
        EXPECT_EQ(DebugLog::isEnabled(), c.expectEnabled);

        StandardErrorCapture capture(path("stderr.txt"));
        bool produced = false;
        DebugLog::log([&] {
            produced = true;
            return QStringLiteral("first line");
        });
        DebugLog::log(QStringLiteral("ünïcode second"));
        const QByteArray standardError = capture.text();
        const QByteArray expected =
            c.expectEnabled ? "[Quillmere] first line\n[Quillmere] ünïcode second\n" : "";
        EXPECT_EQ(produced, c.expectEnabled);
        EXPECT_EQ(QFile::exists(traceFile), c.expectFile);
        EXPECT_EQ(readAll(traceFile), c.expectFile ? expected : QByteArray());
        EXPECT_EQ(standardError, c.expectFile ? QByteArray() : expected);
        DebugLog::reset();
    }
}

// --logfile as the last argument: on, to the defaults' file, or standard error without one.
TEST_F(DebugLogTest, LogfileWithoutAPathWritesWhereTheDefaultsSay)
{
    const QString traceFile = path("from-defaults.log");
    for (const bool pathInDefaults : {true, false}) {
        SCOPED_TRACE(pathInDefaults);
        QFile::remove(traceFile);
        configure({.verbose = false, .logFile = QString(), .logFileSwitch = true}, false,
                  pathInDefaults ? traceFile : QString());
        EXPECT_TRUE(DebugLog::isEnabled());
        StandardErrorCapture capture(path("stderr.txt"));
        DebugLog::log(QStringLiteral("line"));
        const QByteArray expected("[Quillmere] line\n");
        EXPECT_EQ(readAll(traceFile), pathInDefaults ? expected : QByteArray());
        EXPECT_EQ(capture.text(), pathInDefaults ? QByteArray() : expected);
        DebugLog::reset();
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
    configure({.logFile = traceFile}, std::nullopt, std::nullopt);
    ASSERT_TRUE(DebugLog::isEnabled());
    EXPECT_EQ(readAll(traceFile), QByteArray("an earlier run\n"));
    DebugLog::log(QStringLiteral("one"));
    DebugLog::log(QStringLiteral("two"));
    EXPECT_EQ(readAll(traceFile), QByteArray("[Quillmere] one\n[Quillmere] two\n"));
}

TEST_F(DebugLogTest, UnopenablePathFallsBackToStandardError)
{
    configure({.logFile = path("no/such/folder/trace.log")}, std::nullopt, std::nullopt);
    StandardErrorCapture capture(path("stderr.txt"));
    DebugLog::log(QStringLiteral("still here"));
    EXPECT_EQ(capture.text(), QByteArray("[Quillmere] still here\n"));
}

TEST(DebugLogFormatTest, FloatsReadBackExactlyAndAlwaysShowAFraction)
{
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.0"}, {0.25f, "0.25"}, {1e-05f, "1e-05"},     {1.0f, "1.0"},
        {0.1f, "0.1"}, {-3.5f, "-3.5"}, {48000.0f, "48000.0"}, {0.6309573f, "0.6309573"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(DebugLog::formatFloat(value), QString::fromLatin1(text)) << text;
    EXPECT_EQ(DebugLog::formatList({}), QStringLiteral("[]"));
    EXPECT_EQ(DebugLog::formatList({QStringLiteral("a"), QStringLiteral("b c")}),
              QStringLiteral("[\"a\", \"b c\"]"));
}
