// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads the 32-bit float WAV files the simulated devices record, checking the header sizes
// that are only right when the recording was finished properly.

#include <QFile>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

// Channel count and rate come from the "fmt " chunk and samples from the "data" chunk. Frame f of
// channel c sits at index f × channels + c, so a stereo frame 48000 starts at sample 96000.
struct WavFile {
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples; // interleaved

    static std::optional<WavFile> read(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        // Copies four bytes at the offset into an integer in the host's byte order; u16 below does
        // the same with two.
        auto u32 = [&](qsizetype at) {
            std::uint32_t v = 0;
            std::memcpy(&v, bytes.constData() + at, 4);
            return v;
        };
        auto u16 = [&](qsizetype at) {
            std::uint16_t v = 0;
            std::memcpy(&v, bytes.constData() + at, 2);
            return v;
        };
        // The RIFF size at offset 4 must equal the file length minus its 8-byte preamble, so a
        // 1000-byte file must store 992. A recording whose header was never rewritten at the end
        // fails here.
        if (bytes.size() < 12 || bytes.left(4) != "RIFF" || bytes.mid(8, 4) != "WAVE" ||
            u32(4) != std::uint32_t(bytes.size() - 8))
            return std::nullopt;
        WavFile wav;
        bool sawFormat = false;
        // Chunks follow from offset 12, each a 4-byte id, a 4-byte payload size, then the payload.
        // The walk ends once fewer than 8 bytes remain.
        for (qsizetype at = 12; at + 8 <= bytes.size();) {
            const QByteArray id = bytes.mid(at, 4);
            const std::uint32_t size = u32(at + 4);
            // A chunk claiming more bytes than the file holds rejects the whole file rather than
            // reading a partial payload.
            if (at + 8 + qsizetype(size) > bytes.size())
                return std::nullopt;
            if (id == "fmt ") {
                // In the payload, offset 0 holds the format tag (3 for float) and offset 14 the
                // bits per sample. Channels sit at offset 2 and the rate at offset 4.
                if (u16(at + 8) != 3 || u16(at + 22) != 32)
                    return std::nullopt; // IEEE float, 32 bits
                wav.channels = u16(at + 10);
                wav.sampleRate = int(u32(at + 12));
                sawFormat = true;
            } else if (id == "data") {
                // A trailing partial sample is dropped: a size of 10 gives 2 floats. A later data
                // chunk replaces an earlier one.
                wav.samples.resize(size / 4);
                std::memcpy(wav.samples.data(), bytes.constData() + at + 8, wav.samples.size() * 4);
            }
            // Payloads are padded to an even length, so a 7-byte chunk advances 8 + 7 + 1 = 16
            // bytes.
            at += 8 + qsizetype(size) + (size & 1);
        }
        // Data without a format is rejected; a format without data yields an empty recording whose
        // peak is 0.
        if (!sawFormat)
            return std::nullopt;
        return wav;
    }

    // The largest magnitude over the frames [from, to) (the whole file by default).
    float peak(std::size_t fromFrame = 0, std::size_t toFrame = SIZE_MAX) const
    {
        // Only whole frames count; with no channels there are no frames and the peak is 0.
        const std::size_t frames = channels > 0 ? samples.size() / std::size_t(channels) : 0;
        float p = 0;
        // The end is clamped to the frame count before multiplying, so the SIZE_MAX default cannot
        // overflow. A start past the end runs no iteration and gives 0.
        for (std::size_t i = fromFrame * std::size_t(channels);
             i < std::min(toFrame, frames) * std::size_t(channels); ++i)
            p = std::max(p, std::abs(samples[i]));
        return p;
    }
};
