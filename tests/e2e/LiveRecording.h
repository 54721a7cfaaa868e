// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Reads what a simulated device has played so far from the WAV file it is still recording (the
// header's sizes are only filled in at the end, so the samples are taken up to the file's end),
// and measures how loud one frequency is in its latest stretch.

#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>
#include <vector>

namespace e2e {

class LiveRecording {
public:
    static constexpr int sampleRate = 48000;

    // The amplitude of the `frequency` component of the first channel over the latest `frames`
    // frames; none while the file holds fewer. The stretch is a whole number of periods of the
    // frequencies the tests play, so other tones do not leak into it.
    static std::optional<double> toneLevel(const QString& path, double frequency, int frames = 4800)
    {
        const std::optional<std::vector<float>> channel = firstChannel(path);
        if (!channel || channel->size() < std::size_t(frames))
            return std::nullopt;
        // One bin of a discrete Fourier transform over the stretch (Goertzel's recurrence).
        const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / sampleRate);
        double previous = 0.0, beforePrevious = 0.0;
        for (std::size_t i = channel->size() - std::size_t(frames); i < channel->size(); ++i) {
            const double current = (*channel)[i] + coefficient * previous - beforePrevious;
            beforePrevious = previous;
            previous = current;
        }
        const double power =
            previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
        return 2.0 * std::sqrt(std::max(power, 0.0)) / frames;
    }

private:
    static std::optional<std::vector<float>> firstChannel(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        const QByteArray bytes = file.readAll();
        const auto u16 = [&](qsizetype at) {
            std::uint16_t v = 0;
            std::memcpy(&v, bytes.constData() + at, 2);
            return v;
        };
        int channels = 0;
        for (qsizetype at = 12; at + 8 <= bytes.size();) {
            const QByteArray id = bytes.mid(at, 4);
            std::uint32_t size = 0;
            std::memcpy(&size, bytes.constData() + at + 4, 4);
            if (id == "fmt " && at + 20 <= bytes.size()) {
                channels = u16(at + 10);
            } else if (id == "data") {
                if (channels <= 0)
                    return std::nullopt;
                // Still recording: the data runs to the end of what is written so far.
                const qsizetype frames = (bytes.size() - at - 8) / (4 * channels);
                std::vector<float> channel(std::size_t(frames > 0 ? frames : 0));
                for (qsizetype frame = 0; frame < frames; ++frame)
                    std::memcpy(&channel[std::size_t(frame)],
                                bytes.constData() + at + 8 + frame * 4 * channels, 4);
                return channel;
            }
            at += 8 + qsizetype(size) + (size & 1);
        }
        return std::nullopt;
    }
};

} // namespace e2e
