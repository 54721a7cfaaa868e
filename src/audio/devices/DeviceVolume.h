// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Device-level controls: main volume, mute, nominal sample rate and the rates a device offers.
// Writes to a device without the control are skipped and write statuses are not looked at; the
// caller re-reads what it needs.

#include "platform/coreaudio/CoreAudioTypes.h"

#include <optional>
#include <vector>

namespace DeviceVolume {

// The main output volume as stored (not clamped); none when the device has no such control.
std::optional<float> volume(coreaudio::AudioObjectID device);
// Whether the device has the control the writes here set.
bool hasVolume(coreaudio::AudioObjectID device);
bool hasMute(coreaudio::AudioObjectID device);
// Clamps to 0…1 before writing.
void setVolume(coreaudio::AudioObjectID device, float value);

std::optional<bool> isMuted(coreaudio::AudioObjectID device);
void setMuted(coreaudio::AudioObjectID device, bool muted);

void setNominalSampleRate(coreaudio::AudioObjectID device, double rate);

// The rates the device offers, ascending, each once: a single-value range gives its value, a wider
// range the standard rates (44.1 kHz … 192 kHz) inside it, a range from 0 nothing.
std::vector<double> availableSampleRates(coreaudio::AudioObjectID device);

} // namespace DeviceVolume
