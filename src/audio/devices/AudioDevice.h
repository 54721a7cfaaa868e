// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One output device as the reader found it, with what the user may change on it. Devices are
// matched across reads by `uid`; the object id can change when a device comes back. Equality covers
// every field, so a changed rate, name, control or hidden flag makes a different value.

#include "audio/devices/AudioTransport.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <cstdint>

struct AudioDevice {
    coreaudio::AudioObjectID id = 0;
    QString uid;
    QString name;
    std::int64_t outputChannels = 0;
    AudioTransport transport;
    double sampleRate = 0; // 0 when unreadable
    bool isAggregate = false;
    bool isHiddenByUser = false;
    // The device has a main volume, a mute the program can set.
    bool isVolumeSettable = false;
    bool isMuteSettable = false;
    // The nominal rates it offers, ascending; fewer than two leave nothing to choose.
    QList<double> offeredSampleRates;

    friend bool operator==(const AudioDevice&, const AudioDevice&) = default;
};

inline size_t qHash(const AudioDevice& d, size_t seed = 0) noexcept
{
    return qHashMulti(seed, d.id, d.uid, d.name, d.outputChannels, d.transport, d.sampleRate, d.isAggregate,
                      d.isHiddenByUser, d.isVolumeSettable, d.isMuteSettable, d.offeredSampleRates);
}
