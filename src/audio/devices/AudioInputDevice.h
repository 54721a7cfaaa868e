// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One input device as the reader found it; the engine keeps the list, no view shows it.

#include "audio/devices/AudioTransport.h"

#include <QHashFunctions>
#include <QString>

#include <cstdint>

struct AudioInputDevice {
    coreaudio::AudioObjectID id = 0;
    QString uid;
    QString name;
    std::int64_t inputChannels = 0;
    AudioTransport transport;

    friend bool operator==(const AudioInputDevice&, const AudioInputDevice&) = default;
};

inline size_t qHash(const AudioInputDevice& d, size_t seed = 0) noexcept
{
    return qHashMulti(seed, d.id, d.uid, d.name, d.inputChannels, d.transport);
}
