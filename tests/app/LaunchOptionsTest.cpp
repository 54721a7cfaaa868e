// SPDX-License-Identifier: GPL-3.0-or-later
#include "LaunchOptions.h"

#include "platform/system/UserDefaults.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Puts a program name in front as the first argument, so each test lists only the real arguments.
// When the caller passes no error string, a local one receives the message, so
// LaunchOptions::parse always gets a non-null pointer.
std::optional<LaunchOptions> parse(const QStringList& arguments, QString* error = nullptr)
{
    QString ignored;
    return LaunchOptions::parse(QStringList{QStringLiteral("quillmere")} + arguments,
                                error ? error : &ignored);
}

TEST(LaunchOptionsTest, DefaultsRunTheDemoWithAudio)
{
    // With no arguments every field keeps its default, and scenarioGiven stays false even though
    // scenarioPath holds the demo scenario.
    const auto options = parse({});
    ASSERT_TRUE(options);
    EXPECT_EQ(options->scenarioPath, QString::fromLatin1(LaunchOptions::demoScenario));
    EXPECT_FALSE(options->noAudio);
    EXPECT_FALSE(options->verbose);
    EXPECT_TRUE(options->simRecordDir.isEmpty());
    EXPECT_EQ(options->backend, "auto");
    EXPECT_FALSE(options->scenarioGiven);
}

TEST(LaunchOptionsTest, BackendChoices)
{
    // Each accepted backend name is stored exactly as it was given.
    for (const char* backend : {"auto", "sim", "pipewire"}) {
        const auto options = parse({"--backend", backend});
        ASSERT_TRUE(options);
        EXPECT_EQ(options->backend, QLatin1String(backend));
    }
    // scenarioGiven tells a scenario named on the command line apart from the demo default.
    EXPECT_TRUE(parse({"--scenario", "a.json"})->scenarioGiven);
}

TEST(LaunchOptionsTest, SwitchesAndValues)
{
    // Switches and value options are mixed in one list. Each value option takes the argument right
    // after it, whatever its position.
    const auto options = parse({"--verbose", "--scenario", "a.json", "--sim-record", "out", "--defaults",
                                "d.json", "--logfile", "trace.log", "--no-audio"});
    ASSERT_TRUE(options);
    EXPECT_TRUE(options->noAudio);
    EXPECT_TRUE(options->verbose);
    EXPECT_EQ(options->scenarioPath, "a.json");
    EXPECT_EQ(options->simRecordDir, "out");
    EXPECT_EQ(options->defaultsPath, "d.json");
    EXPECT_EQ(options->logFile, "trace.log");
}

TEST(LaunchOptionsTest, NoAudioMatchesOnlyTheWholeArgumentInItsCase)
{
    // Near misses include an =value form, a suffix, other letter case, a single dash and a leading
    // space. Each one lands in unknownArguments and leaves audio on.
    for (const char* near : {"--no-audio=1", "--no-audio=", "--no-audiox", "--no-audio-x", "--NO-AUDIO",
                             "--No-Audio", "-no-audio", " --no-audio"}) {
        SCOPED_TRACE(near);
        const auto options = parse({QString::fromLatin1(near)});
        ASSERT_TRUE(options);
        EXPECT_FALSE(options->noAudio);
        EXPECT_EQ(options->unknownArguments, QStringList{QString::fromLatin1(near)});
    }
}

// A desktop or session manager may pass arguments of its own: they are named, never fatal, and
// what the program does understand around them still applies.
TEST(LaunchOptionsTest, UnknownArgumentsAreCollectedAndTheRestStillApplies)
{
    // Each row holds the arguments, the arguments expected to be set aside as unknown, and the
    // noAudio and scenario values expected after parsing.
    const struct {
        QStringList arguments;
        QStringList unknown;
        bool noAudio;
        QString scenario;
    } cases[] = {
        {{"--colour"}, {"--colour"}, false, QString::fromLatin1(LaunchOptions::demoScenario)},
        {{"--scenario=demo.json"},
         {"--scenario=demo.json"},
         false,
         QString::fromLatin1(LaunchOptions::demoScenario)},
        {{"-session", "1234", "--no-audio"},
         {"-session", "1234"},
         true,
         QString::fromLatin1(LaunchOptions::demoScenario)},
        {{"--NO-AUDIO", "--scenario", "a.json", "%U"}, {"--NO-AUDIO", "%U"}, false, "a.json"},
        {{"--scenario", "--weird"}, {}, false, "--weird"}, // a value is taken as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QString error;
        const auto options = parse(c.arguments, &error);
        // Streaming the error makes a failed parse show the parser's own message.
        ASSERT_TRUE(options) << error.toStdString();
        EXPECT_EQ(options->unknownArguments, c.unknown);
        EXPECT_EQ(options->noAudio, c.noAudio);
        EXPECT_EQ(options->scenarioPath, c.scenario);
    }
}

// --logfile on its own switches the trace on (its file then comes from the defaults), and
// "--no-audio" is never taken for an option's value: it always turns the taps off.
TEST(LaunchOptionsTest, LogfileWithoutAPathAndNoAudioThatIsNeverAValue)
{
    // Each row holds the arguments, the expected noAudio, the logFile path (empty meaning none was
    // given) and the expected unknown arguments.
    const struct {
        QStringList arguments;
        bool noAudio;
        QString logFile;
        QStringList unknown;
    } cases[] = {
        {{"--logfile"}, false, QString(), {}},
        {{"--verbose", "--logfile"}, false, QString(), {}},
        {{"--logfile", "--no-audio"}, true, QString(), {}},
        {{"--no-audio", "--logfile"}, true, QString(), {}},
        {{"--logfile", "--no-audio", "trace.log"}, true, QString(), {"trace.log"}},
        {{"--logfile", "trace.log", "--no-audio"}, true, "trace.log", {}},
        // Any other argument after it is its path, as ever.
        {{"--logfile", "--verbose"}, false, "--verbose", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        QString error;
        const auto options = parse(c.arguments, &error);
        ASSERT_TRUE(options) << error.toStdString();
        // Every row contains --logfile, so logFileSwitch is set whether or not a path followed it.
        EXPECT_TRUE(options->logFileSwitch);
        EXPECT_EQ(options->noAudio, c.noAudio);
        EXPECT_EQ(options->logFile, c.logFile);
        EXPECT_EQ(options->unknownArguments, c.unknown);
    }
    // --verbose alone turns the trace on without counting as the --logfile switch.
    EXPECT_FALSE(parse({"--verbose"})->logFileSwitch);
}

// The command line decides the developer trace first; the user's settings fill in what it leaves
// open. An empty path in the settings counts as none.
TEST(LaunchOptionsTest, DebugTraceFollowsTheSwitchesThenTheSettings)
{
    // This path is only stored in the settings and compared with the result.
    const QString settingsPath = QStringLiteral("/tmp/from-settings.log");
    struct Case {
        const char* what;
        QStringList arguments;
        std::optional<bool> verboseSetting;
        bool pathInSettings;
        bool expectEnabled;
        QString expectPath;
    };
    // A verboseSetting of nullopt leaves the debugVerbose key unwritten. For example, "a path
    // alone" stores debugVerbose false with a path, so the choice keeps the path but stays
    // disabled.
    const Case cases[] = {
        {"nothing set", {}, std::nullopt, false, false, QString()},
        {"a path alone does not switch it on", {}, false, true, false, settingsPath},
        {"--verbose, no path", {"--verbose"}, std::nullopt, false, true, QString()},
        {"--verbose, the settings' path", {"--verbose"}, std::nullopt, true, true, settingsPath},
        {"--logfile PATH", {"--logfile", "trace.log"}, std::nullopt, false, true, "trace.log"},
        {"--logfile PATH over the settings", {"--logfile", "trace.log"}, false, true, true, "trace.log"},
        {"--logfile alone, the settings' path", {"--logfile"}, false, true, true, settingsPath},
        {"--logfile alone, no path", {"--logfile"}, std::nullopt, false, true, QString()},
        {"debugVerbose with a path", {}, true, true, true, settingsPath},
        {"debugVerbose without a path", {}, true, false, true, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case keeps one case's settings from reaching the next.
        QTemporaryDir dir;
        UserDefaults defaults(dir.filePath(QStringLiteral("defaults.json")));
        if (c.verboseSetting)
            defaults.setValue(QStringLiteral("debugVerbose"), *c.verboseSetting);
        // debugLogPath is always written, as an empty string when pathInSettings is false. This is
        // how the test checks that an empty path counts as none.
        defaults.setValue(QStringLiteral("debugLogPath"), c.pathInSettings ? settingsPath : QString());
        const auto options = parse(c.arguments);
        ASSERT_TRUE(options);
        const DebugLog::Choice choice = options->debugTrace(defaults);
        EXPECT_EQ(choice.enabled, c.expectEnabled);
        EXPECT_EQ(choice.filePath, c.expectPath);
    }
}

TEST(LaunchOptionsTest, BadCommandLinesNameTheProblem)
{
    // Each bad command line yields no options and exactly this message. "--defaults --no-audio
    // d.json" fails because --no-audio is never taken as a value. "--no-audio-x --defaults" shows
    // that an unknown argument does not stop the parse, so a later missing value is still fatal.
    const std::pair<QStringList, QString> cases[] = {
        {{"--scenario"}, "--scenario needs a value"},
        {{"--logfile", ""}, "--logfile needs a value"},
        {{"--scenario", "--no-audio"}, "--scenario needs a value"},
        {{"--defaults", "--no-audio", "d.json"}, "--defaults needs a value"},
        {{"--backend", "alsa"}, "--backend must be auto, sim or pipewire"},
        {{"--backend"}, "--backend needs a value"},
        {{"--no-audio-x", "--defaults"}, "--defaults needs a value"},
    };
    for (const auto& [arguments, message] : cases) {
        QString error;
        // The message is compared as a whole, so its wording is part of what the test pins down.
        EXPECT_FALSE(parse(arguments, &error));
        EXPECT_EQ(error, message);
    }
}

} // namespace
