// SPDX-License-Identifier: GPL-3.0-or-later
// A scenario asking for a device no system could have is refused with one line, never by running
// out of memory while sizing the device's buffers.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(ProgramScenarioBoundsTest, AnAbsurdDeviceIsRefusedWithOneLineNamingTheBound)
{
    struct Case {
        const char* device;
        const char* message;
    };
    // Each case is a device body that breaks one bound. For example, ten outputs of 64 channels
    // make 10 × 64 = 640 channels, against a limit of 128.
    const Case cases[] = {
        {R"("sampleRate": 1e9, "output": [2])",
         "devices[0].sampleRate: expected a rate above 0 and at most 768000 Hz"},
        {R"("sampleRate": 48000, "sampleRates": [[1, 1e9]], "output": [2])",
         "devices[0].sampleRates[0]: expected a rate above 0 and at most 768000 Hz"},
        {R"("output": [64, 64, 64, 64, 64, 64, 64, 64, 64, 64])",
         "devices[0].output: 640 channels in all, at most 128 expected"},
    };
    // One scenario file is reused, and each case truncates and rewrites it.
    QTemporaryDir dir;
    const QString scenario = dir.filePath("scenario.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        QFile file(scenario);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Wraps the case's fields in a single device with uid "huge", so the message refers to
        // devices[0].
        file.write(QByteArray(R"({"devices": [{"uid": "huge", )") + c.device + "}]}");
        file.close();

        ProgramRun run;
        run.start({"--scenario", scenario, "--defaults", dir.filePath("defaults.json")});
        QProcess& program = run.process;
        // The program must exit by itself within 30 s, rather than hang or run out of memory.
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        const QString error = QString::fromUtf8(program.readAllStandardError());
        // Standard error must hold exactly one newline-terminated line, and that line must contain
        // the expected bound.
        EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
}

} // namespace
