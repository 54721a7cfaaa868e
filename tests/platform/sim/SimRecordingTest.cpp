// SPDX-License-Identifier: GPL-3.0-or-later
#include "SimTestSupport.h"
#include "platform/sim/WavFileWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace simtest;

namespace {

// Reads a 32-bit header field starting at byte `at`, decoded by the same valueOf the conformance
// reads use, so the WAV checks below compare plain numbers.
std::uint32_t u32(const QByteArray& b, int at)
{
    return valueOf<std::uint32_t>(b.mid(at, 4));
}

std::uint16_t u16(const QByteArray& b, int at)
{
    return valueOf<std::uint16_t>(b.mid(at, 2));
}

TEST(SimRecording, WritesEachOutputDeviceAsAFinishedFloatWav)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    sim::Scenario s = twoDeviceScenario();
    // This UID is escaped to "%2E.%2Fspeakers", as the file list below expects, so its file lands
    // inside the folder rather than one level up.
    s.devices[0].uid = "../speakers"; // must not leave the folder
    // With sampleRates emptied, the device runs at 44100 alone, the rate the header must then
    // carry.
    s.devices[0].sampleRate = 44100;
    s.devices[0].sampleRates.clear();
    sim::SimulatedAudioHardware hw;
    ASSERT_TRUE(hw.load(s, nullptr));
    QString error;
    ASSERT_TRUE(hw.startRecording(dir.path(), &error)) << error.toStdString();
    hw.advance(1000);
    const std::vector<float> played = hw.capturedAudio("../speakers");
    hw.stopRecording();
    // Only the 1000 frames played before the stop may appear in the file, which the size check
    // below enforces.
    hw.advance(512); // after the stop nothing more is written

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"%2E.%2Fspeakers.wav", "usb.wav"}))
        << "one file per output device, none for the microphone";
    QFile file(QDir(dir.path()).filePath("%2E.%2Fspeakers.wav"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray wav = file.readAll();
    // The header is 58 bytes: RIFF 12, fmt chunk 8 + 18 (ending at 38), fact 12 (ending at 50) and
    // the data chunk header 8. Then come 1000 frames × 2 channels × 4 bytes.
    ASSERT_EQ(wav.size(), 58 + 1000 * 2 * 4);
    EXPECT_EQ(wav.left(4), "RIFF");
    EXPECT_EQ(u32(wav, 4), std::uint32_t(wav.size() - 8));
    EXPECT_EQ(wav.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u16(wav, 20), 3) << "IEEE float";
    EXPECT_EQ(u16(wav, 22), 2);
    EXPECT_EQ(u32(wav, 24), 44100u);
    // The byte rate is the rate times the block align of 8 (2 channels × 4-byte floats).
    EXPECT_EQ(u32(wav, 28), 44100u * 8);
    EXPECT_EQ(u16(wav, 32), 8);
    EXPECT_EQ(u16(wav, 34), 32);
    EXPECT_EQ(wav.mid(38, 4), "fact");
    EXPECT_EQ(u32(wav, 46), 1000u);
    EXPECT_EQ(wav.mid(50, 4), "data");
    EXPECT_EQ(u32(wav, 54), 1000u * 8);
    EXPECT_EQ(listOf<float>(wav.mid(58)), played);
}

TEST(SimRecording, UnwritableFolderIsReported)
{
    QTemporaryDir dir;
    // A plain file named "file" stands where the recording folder "file/sub" would need a
    // directory, so the folder cannot be made.
    QFile blocker(QDir(dir.path()).filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    sim::SimulatedAudioHardware hw;
    ASSERT_TRUE(hw.load(twoDeviceScenario(), nullptr));
    QString error;
    EXPECT_FALSE(hw.startRecording(QDir(dir.path()).filePath("file/sub"), &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(SimRecording, FileNamesEscapeEverythingOutsideTheSafeSet)
{
    const struct {
        const char* uid;
        const char* name;
    } cases[] = {
        {"BuiltInSpeakerDevice", "BuiltInSpeakerDevice"},
        {"usb-1.2_a", "usb-1.2_a"},
        {".hidden", "%2Ehidden"},
        {"..", "%2E."},
        {"a/b c:d", "a%2Fb%20c%3Ad"},
        {"50%", "50%25"},
        {"h\xc3\xa9", "h%C3%A9"},
    };
    // A leading dot is escaped but later dots are not ("..", "%2E."). '/', ' ', ':' and '%' itself
    // become %XX, and "é" is escaped byte by byte from its UTF-8 form.
    for (const auto& c : cases)
        EXPECT_EQ(sim::WavFileWriter::escapedFileName(QString::fromUtf8(c.uid)), c.name) << c.uid;
}

} // namespace
