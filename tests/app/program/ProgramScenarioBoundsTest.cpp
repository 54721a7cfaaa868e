// SPDX-License-Identifier: GPL-3.0-or-later
// A scenario asking for a device, or for more devices, processes or buffer memory, than any system
// could have is refused with one line before anything is allocated, never by running out of memory
// or by a clock that cannot tick.

#include "ProgramRun.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

// `count` copies of `entry`, each N in it replaced by the copy's number from 1.
QByteArray listOf(std::size_t count, const char* entry)
{
    QByteArray list;
    for (std::size_t i = 0; i < count; ++i)
        list += (i ? "," : "") + QByteArray(entry).replace("N", QByteArray::number(qulonglong(i + 1)));
    return list;
}

TEST(ProgramScenarioBoundsTest, AnAbsurdScenarioIsRefusedWithOneLineNamingTheBound)
{
    struct Case {
        QByteArray scenario;
        const char* message;
    };
    const QByteArray device = R"({"devices": [{"uid": "huge", )";
    const Case cases[] = {
        {device + R"("sampleRate": 1e9, "output": [2]}]})",
         "devices[0].sampleRate: expected a rate from 8000 to 768000 Hz"},
        {device + R"("sampleRate": 1e-10, "output": [2]}]})",
         "devices[0].sampleRate: expected a rate from 8000 to 768000 Hz"},
        {device + R"("sampleRate": 48000, "sampleRates": [[1, 1e9]], "output": [2]}]})",
         "devices[0].sampleRates[0]: expected a rate from 8000 to 768000 Hz"},
        {device + R"("output": [64, 64, 64, 64, 64, 64, 64, 64, 64, 64]}]})",
         "devices[0].output: 640 channels in all, at most 128 expected"},
        {R"({"devices": [)" + listOf(1000, R"({"uid": "dN", "output": [64, 64]})") + "]}",
         "devices: 1000 entries, at most 256 expected"},
        {R"({"processes": [)" + listOf(10000, R"({"pid": N})") + "]}",
         "processes: 10000 entries, at most 4096 expected"},
        // Each device within its bounds, their capture buffers together 4 GiB.
        {R"({"devices": [)" + listOf(64, R"({"uid": "dN", "sampleRate": 768000, "output": [64, 64]})") + "]}",
         "devices: 4096 MiB of capture buffers in all, at most 512 MiB expected"},
    };
    QTemporaryDir dir;
    const QString scenario = dir.filePath("scenario.json");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        QFile file(scenario);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.scenario);
        file.close();

        ProgramRun run;
        run.start({"--scenario", scenario, "--defaults", dir.filePath("defaults.json")});
        QProcess& program = run.process;
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 1);
        const QString error = QString::fromUtf8(program.readAllStandardError());
        EXPECT_EQ(error.count('\n'), 1) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.message))) << error.toStdString();
    }
}

} // namespace
