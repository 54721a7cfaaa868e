// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Lists the system's output and input devices, rebuilt from scratch on every call (the engine
// reads them every 1.5 s, so nothing is cached). A device whose reads fail midway is skipped.

#include "audio/devices/AudioDevice.h"
#include "audio/devices/AudioInputDevice.h"

#include <QSet>
#include <QString>

#include <optional>

#include <vector>

namespace AudioDeviceReader {

// Devices with at least one output channel and a UID, ordered by transport sort key, then by name
// (NameCollation); devices whose UID is in `hiddenUIDs` stay in the list, flagged.
std::vector<AudioDevice> outputDevices(const QSet<QString>& hiddenUIDs = {});

// Devices with at least one input channel and a UID, ordered by name alone.
std::vector<AudioInputDevice> inputDevices();

// The object id of the device whose UID is `uid`, read afresh from the system's device list; 0
// when none has it.
coreaudio::AudioObjectID findDevice(const QString& uid);
// The UID of the system's default output device; none when there is none or it is unreadable.
std::optional<QString> defaultOutputUID();
// The device's connection kind; `unknown` when unreadable.
AudioTransport transport(coreaudio::AudioObjectID device);

} // namespace AudioDeviceReader
