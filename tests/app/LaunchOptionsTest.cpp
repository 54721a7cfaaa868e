// SPDX-License-Identifier: GPL-3.0-or-later
#include "LaunchOptions.h"

#include <gtest/gtest.h>

namespace {

std::optional<LaunchOptions> parse(const QStringList& arguments, QString* error = nullptr)
{
    QString ignored;
    return LaunchOptions::parse(QStringList{QStringLiteral("quillmere")} + arguments,
                                error ? error : &ignored);
}

TEST(LaunchOptionsTest, DefaultsRunTheDemoWithAudio)
{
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
    for (const char* backend : {"auto", "sim", "pipewire"}) {
        const auto options = parse({"--backend", backend});
        ASSERT_TRUE(options);
        EXPECT_EQ(options->backend, QLatin1String(backend));
    }
    EXPECT_TRUE(parse({"--scenario", "a.json"})->scenarioGiven);
}

TEST(LaunchOptionsTest, SwitchesAndValues)
{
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
    for (const char* near : {"--no-audio=1", "--no-audiox", "--NO-AUDIO", "-no-audio"}) {
        SCOPED_TRACE(near);
        QString error;
        const auto options = parse({QString::fromLatin1(near)}, &error);
        EXPECT_FALSE(options && options->noAudio);
    }
}

TEST(LaunchOptionsTest, BadCommandLinesNameTheProblem)
{
    const std::pair<QStringList, QString> cases[] = {
        {{"--scenario"}, "--scenario needs a value"},
        {{"--logfile", ""}, "--logfile needs a value"},
        {{"--colour"}, "unknown argument: --colour"},
        {{"--backend", "alsa"}, "--backend must be auto, sim or pipewire"},
        {{"--backend"}, "--backend needs a value"},
        {{"--scenario=demo.json"}, "unknown argument: --scenario=demo.json"},
    };
    for (const auto& [arguments, message] : cases) {
        QString error;
        EXPECT_FALSE(parse(arguments, &error));
        EXPECT_EQ(error, message);
    }
}

} // namespace
