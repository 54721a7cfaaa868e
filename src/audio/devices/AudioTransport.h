// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How a device is connected. A small value type around the kinds so that call sites read
// `device.transport.symbolName()` and still switch over the kinds directly.

#include "platform/coreaudio/CoreAudioTypes.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>
#include <optional>

class AudioTransport {
public:
    // `virtual_` stands for the kind named "virtual", a reserved word in C++.
    enum Kind : std::uint8_t {
        builtIn,
        usb,
        bluetooth,
        hdmi,
        displayPort,
        airPlay,
        thunderbolt,
        aggregate,
        virtual_,
        unknown,
    };

    constexpr AudioTransport(Kind kind = unknown) : m_kind(kind) {}
    constexpr operator Kind() const { return m_kind; }
    constexpr Kind kind() const { return m_kind; }

    // Maps a four-character transport code; any code not listed is `unknown`.
    static AudioTransport fromCode(coreaudio::UInt32 code);
    // Exact match of a kind's name ("builtIn", "usb", … "virtual", "unknown"); none otherwise.
    static std::optional<AudioTransport> fromName(const QString& name);

    QString name() const;
    // Devices sort by this first: wired before wireless, virtual and unknown last.
    int sortKey() const;
    // The symbol image every view shows for this kind.
    QString symbolName() const;

private:
    Kind m_kind;
};

inline size_t qHash(AudioTransport transport, size_t seed = 0) noexcept
{
    return qHash(int(transport.kind()), seed);
}
