// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writes a 32-bit float WAV file as audio arrives; finish() fills in the sizes the header left
// open, so a file is complete only once finished.

#include <QString>

#include <cstdint>
#include <cstdio>

namespace sim {

class WavFileWriter {
public:
    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    bool open(const QString& path, std::uint32_t sampleRate, std::uint16_t channels, QString* error);
    void write(const float* interleaved, std::uint32_t frames) noexcept;
    void finish();
    bool isOpen() const { return m_file != nullptr; }

    // Percent-encodes every character outside A-Z a-z 0-9 . _ - (UTF-8 bytes) and a leading dot,
    // so that no device UID can name a path outside the recording folder.
    static QString escapedFileName(const QString& uid);

private:
    std::FILE* m_file = nullptr;
    std::uint16_t m_channels = 0;
    std::uint64_t m_frames = 0;
};

} // namespace sim
