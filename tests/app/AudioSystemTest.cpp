// SPDX-License-Identifier: GPL-3.0-or-later
#include "AudioSystem.h"
#include "LaunchOptions.h"
#include "SimulatedAudioSystem.h"
#include "ToneScenario.h"

#include "platform/coreaudio/Backend.h"
#include "settings/ScopedEnvironmentVariable.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The choice the command line asks for, in a session where no PipeWire daemon answers: its
// runtime folders are empty, so a connection fails at once.
class AudioSystemTest : public ::testing::Test {
protected:
    // The scenario file must exist before any case names it. The installed backend is saved
    // because start() installs its own globally.
    void SetUp() override
    {
        ASSERT_TRUE(ToneScenario::writeTo(scenario));
        previous = coreaudio::installedBackend();
    }

    // Whatever a case left installed is replaced with the backend the test found.
    void TearDown() override { coreaudio::installBackend(previous); }

    LaunchOptions optionsFor(const char* backend, bool scenarioGiven)
    {
        LaunchOptions options;
        options.backend = QString::fromLatin1(backend);
        options.scenarioPath = scenario;
        options.scenarioGiven = scenarioGiven;
        return options;
    }

    QTemporaryDir dir;
    // Members are initialised in declaration order, so `dir` exists before these paths are taken
    // from it.
    const QString scenario = dir.filePath(QStringLiteral("tone.json"));
    // The runtime folders point into the temporary folder, where no daemon socket exists.
    const QString emptyRuntime = dir.filePath(QString());
    ScopedEnvironmentVariable runtimeDir{"XDG_RUNTIME_DIR", emptyRuntime};
    ScopedEnvironmentVariable pipeWireRuntimeDir{"PIPEWIRE_RUNTIME_DIR", emptyRuntime};
    // The remote names a file that does not exist, so a PipeWire connection cannot succeed.
    ScopedEnvironmentVariable remote{"PIPEWIRE_REMOTE", dir.filePath(QStringLiteral("no-daemon"))};
    std::shared_ptr<coreaudio::Backend> previous;
};

TEST_F(AudioSystemTest, WithoutADaemonTheSimulatedSystemRunsUnlessPipeWireWasAskedFor)
{
    struct Case {
        const char* backend;
        bool scenarioGiven;
        bool simulated; // else none, with the reason
    };
    // "sim" and "auto" both end with the simulated system, with or without a scenario; "pipewire"
    // fails with a reason starting "PipeWire: ".
    const Case cases[] = {
        {"sim", false, true}, {"sim", true, true},        {"auto", false, true},
        {"auto", true, true}, {"pipewire", false, false}, {"pipewire", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.backend) + (c.scenarioGiven ? " with a scenario" : ""));
        QString error;
        std::unique_ptr<AudioSystem> system =
            AudioSystem::start(optionsFor(c.backend, c.scenarioGiven), &error);
        if (!c.simulated) {
            EXPECT_FALSE(system);
            EXPECT_TRUE(error.startsWith(QStringLiteral("PipeWire: "))) << error.toStdString();
            continue;
        }
        ASSERT_TRUE(system) << error.toStdString();
        // A started simulated system has installed a backend, and its shutdown removes it again.
        EXPECT_TRUE(dynamic_cast<SimulatedAudioSystem*>(system.get()));
        EXPECT_NE(coreaudio::installedBackend(), nullptr);
        system->shutdown();
        EXPECT_EQ(coreaudio::installedBackend(), nullptr);
    }
}

TEST_F(AudioSystemTest, AScenarioThatCannotBeReadIsTheReason)
{
    LaunchOptions options = optionsFor("sim", true);
    // A scenario path that cannot be read makes start() fail, and the error names the file.
    options.scenarioPath = dir.filePath(QStringLiteral("missing.json"));
    QString error;
    EXPECT_FALSE(AudioSystem::start(options, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("missing.json"))) << error.toStdString();
}

} // namespace
