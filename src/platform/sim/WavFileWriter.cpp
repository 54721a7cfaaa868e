// SPDX-License-Identifier: GPL-3.0-or-later
#include "WavFileWriter.h"

#include <QFile>

#include <array>
#include <cstring>

namespace sim {

namespace {

// RIFF header, "fmt " with format 3 (IEEE float, cbSize 0), "fact", then "data".
constexpr long kRiffSizeOffset = 4;
// The layout is: 12 bytes of RIFF header, then the "fmt " chunk (8+18) ending at 38, then "fact"
// (8+4) whose frame count sits at 46. The "data" id is at 50 and its size at 54, giving the
// 58-byte header.
constexpr long kFactFramesOffset = 46;
constexpr long kDataSizeOffset = 54;
constexpr std::size_t kHeaderSize = 58;

// Writes the low byte first, whatever the host order, as WAV requires.
void put16(unsigned char* p, std::uint16_t v)
{
    p[0] = v & 0xff;
    p[1] = v >> 8;
}

void put32(unsigned char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (v >> (8 * i)) & 0xff;
}

void putText(unsigned char* p, const char* text)
{
    std::memcpy(p, text, 4);
}

// Seeks to an absolute offset. The file is closed right after the patches, so the moved position
// does not matter.
void patch32(std::FILE* file, long offset, std::uint32_t value)
{
    unsigned char bytes[4];
    put32(bytes, value);
    std::fseek(file, offset, SEEK_SET);
    std::fwrite(bytes, 1, 4, file);
}

} // namespace

WavFileWriter::~WavFileWriter()
{
    finish();
}

bool WavFileWriter::open(const QString& path, std::uint32_t sampleRate, std::uint16_t channels,
                         QString* error)
{
    // Closing a file left open first completes its header.
    finish();
    m_file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!m_file) {
        if (error)
            *error =
                QStringLiteral("cannot write %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_channels = channels;
    m_frames = 0;
    // Zero-filled, so the fact frame count and data size read zero until finish() patches them.
    std::array<unsigned char, kHeaderSize> h{};
    putText(&h[0], "RIFF");
    putText(&h[8], "WAVE");
    putText(&h[12], "fmt ");
    // 18 rather than 16 because the fmt chunk carries cbSize.
    put32(&h[16], 18);
    put16(&h[20], 3);
    put16(&h[22], channels);
    put32(&h[24], sampleRate);
    // The byte rate is rate × channels × 4 bytes; for example, 48000 Hz stereo gives 384000, with
    // an 8-byte block.
    put32(&h[28], sampleRate * channels * 4);
    put16(&h[32], std::uint16_t(channels * 4));
    put16(&h[34], 32);
    put16(&h[36], 0);
    putText(&h[38], "fact");
    put32(&h[42], 4);
    putText(&h[50], "data");
    // Counts everything after the first 8 bytes: 50 for a file with no audio.
    put32(&h[kRiffSizeOffset], std::uint32_t(kHeaderSize - 8));
    std::fwrite(h.data(), 1, h.size(), m_file);
    return true;
}

void WavFileWriter::write(const float* interleaved, std::uint32_t frames) noexcept
{
    if (!m_file)
        return;
    // WAV is little-endian, as is every machine this runs on.
    std::fwrite(interleaved, sizeof(float) * m_channels, frames, m_file);
    m_frames += frames;
}

void WavFileWriter::finish()
{
    if (!m_file)
        return;
    // m_frames is 64-bit, so the product does not wrap. For example, 10 s of 48 kHz stereo is
    // 480000 × 2 × 4 = 3840000 bytes.
    const std::uint64_t dataBytes = m_frames * m_channels * 4;
    // The size fields are 32-bit, so anything larger saturates at 0xffffffff.
    const auto clamp32 = [](std::uint64_t v) {
        return std::uint32_t(std::min<std::uint64_t>(v, 0xffffffffu));
    };
    patch32(m_file, kRiffSizeOffset, clamp32(dataBytes + kHeaderSize - 8));
    patch32(m_file, kFactFramesOffset, clamp32(m_frames));
    patch32(m_file, kDataSizeOffset, clamp32(dataBytes));
    std::fclose(m_file);
    // Cleared so that a second finish(), or the destructor, does nothing.
    m_file = nullptr;
}

QString WavFileWriter::escapedFileName(const QString& uid)
{
    QString name;
    const QByteArray bytes = uid.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // Works on UTF-8 bytes, so "é" becomes "%C3%A9". A dot is kept except in the first
        // position: ".x" becomes "%2Ex", and "a/b" becomes "a%2Fb".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-' || (c == '.' && i > 0);
        if (plain)
            name += QLatin1Char(c);
        else
            name += QStringLiteral("%%1").arg(unsigned(std::uint8_t(c)), 2, 16, QLatin1Char('0')).toUpper();
    }
    return name;
}

} // namespace sim
