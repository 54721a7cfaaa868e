// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the real program on the demo scenario and stops it the way a desktop session does.

#include "ProgramRun.h"
#include "WavFile.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct DemoDevices {
    QStringList outputUIDs;
    QString defaultOutput;
};

// A device counts as an output when its "output" array is non-empty and "present" is not false
// (missing means present). The default is "defaultOutput", else the first output UID. A failed
// open only records a failure, and the empty list then fails the size check.
DemoDevices demoDevices()
{
    QFile file(QStringLiteral(QUILLMERE_SCENARIOS "/demo.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject demo = QJsonDocument::fromJson(file.readAll()).object();
    DemoDevices devices;
    for (const QJsonValue& value : demo.value("devices").toArray()) {
        const QJsonObject device = value.toObject();
        if (!device.value("output").toArray().isEmpty() && device.value("present").toBool(true))
            devices.outputUIDs.append(device.value("uid").toString());
    }
    devices.defaultOutput = demo.value("defaultOutput").toString(devices.outputUIDs.value(0));
    return devices;
}

TEST(ProgramRecordingTest, SigtermFinishesOneRecordingPerOutputDevice)
{
    const DemoDevices demo = demoDevices();
    // Four or more outputs make the per-device check cover several files, not just the default's.
    ASSERT_GE(demo.outputUIDs.size(), 4);
    // UIDs become file names, so the first character cannot be a dot and no slash can appear.
    static const QRegularExpression plainUID(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]*$"));
    for (const QString& uid : demo.outputUIDs)
        ASSERT_TRUE(plainUID.match(uid).hasMatch()) << "demo UIDs are used as file names unescaped here";

    QTemporaryDir dir;
    // About two seconds of stereo float audio at 48 kHz on the default device.
    const QString defaultFile = dir.filePath(demo.defaultOutput + ".wav");
    ProgramRun program;
    // The byte count is 2 s × 48000 frames × 2 channels × 4 bytes = 768000. runUntil sends SIGTERM
    // once the default device's file grows past that.
    ASSERT_TRUE(program.runUntil({"--scenario", QStringLiteral(QUILLMERE_SCENARIOS "/demo.json"),
                                  "--sim-record", dir.path(), "--defaults", dir.filePath("defaults.json")},
                                 defaultFile, 2 * 48000 * 2 * 4))
        << "the program stopped or recorded nothing";
    EXPECT_TRUE(program.stoppedCleanly);

    for (const QString& uid : demo.outputUIDs) {
        SCOPED_TRACE(uid.toStdString());
        // Every output device, not only the default, must leave a complete WAV file after SIGTERM.
        const auto wav = WavFile::read(dir.filePath(uid + ".wav"));
        ASSERT_TRUE(wav) << "missing or unfinished WAV file";
        EXPECT_GE(wav->channels, 1);
        EXPECT_GT(wav->sampleRate, 0);
    }
    const auto recorded = WavFile::read(defaultFile);
    ASSERT_TRUE(recorded);
    // A peak above 0.05 shows the default device's recording holds the playing applications, not
    // silence.
    EXPECT_GT(recorded->peak(), 0.05f)
        << "the demo's playing applications are not heard on the default device";
}

} // namespace
