// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/devices/AudioDeviceReader.h"

#include "audio/devices/CoreAudioProperties.h"
#include "audio/devices/DeviceVolume.h"
#include "platform/system/NameCollation.h"

#include <algorithm>

using namespace coreaudio;

namespace AudioDeviceReader {

namespace {

// What output and input devices share: id, UID, name and transport, for a device with channels in
// the scope. None when the device has no such channels or no readable UID.
struct CommonFields {
    AudioObjectID id;
    QString uid;
    QString name;
    // Summed channel count in the scope asked for; at least 1 whenever the struct exists, because
    // readCommonFields returns none below that.
    std::int64_t channels;
    AudioTransport transport;
};

// The channel count is read first, so a device with no channels in the scope (an input-only
// microphone asked for output gives 0) is dropped before any text is read. The UID check comes
// next because hiddenUIDs and findDevice match devices by UID. A missing or empty name is not a
// reason to drop the device; it only falls back to a placeholder.
std::optional<CommonFields> readCommonFields(AudioObjectID id, AudioObjectPropertyScope scope)
{
    const std::int64_t channels = CoreAudioProperties::channelCount(id, scope);
    if (channels < 1)
        return std::nullopt;
    const auto uid = CoreAudioProperties::readString(id, kAudioDevicePropertyDeviceUID);
    if (!uid)
        return std::nullopt;
    auto name = CoreAudioProperties::readString(id, kAudioObjectPropertyName);
    if (!name || name->isEmpty())
        name = QStringLiteral("Unknown device");
    return CommonFields{id, *uid, *name, channels, transport(id)};
}

// A fresh list on every call from the system object's device list; readObjectList has already
// removed 0 ids.
std::vector<AudioObjectID> deviceIDs()
{
    return CoreAudioProperties::readObjectList(kAudioObjectSystemObject, kAudioHardwarePropertyDevices);
}

} // namespace

// Each listed id is read on its own, so a device that loses its channels or UID between the list
// read and its own reads is skipped instead of failing the whole list.
std::vector<AudioDevice> outputDevices(const QSet<QString>& hiddenUIDs)
{
    std::vector<AudioDevice> devices;
    for (AudioObjectID id : deviceIDs()) {
        const auto common = readCommonFields(id, kAudioObjectPropertyScopeOutput);
        if (!common)
            continue;
        AudioDevice device;
        device.id = id;
        device.uid = common->uid;
        device.name = common->name;
        device.outputChannels = common->channels;
        device.transport = common->transport;
        // An unreadable rate becomes 0.0 here, unlike nominalSampleRate's 48000 fallback, so the
        // record shows it as 0.
        device.sampleRate =
            CoreAudioProperties::readValue<Float64>(id, kAudioDevicePropertyNominalSampleRate).value_or(0.0);
        device.isAggregate = device.transport == AudioTransport::aggregate;
        // Hidden devices are only marked here, never removed from the list.
        device.isHiddenByUser = hiddenUIDs.contains(device.uid);
        device.isVolumeSettable = DeviceVolume::hasVolume(id);
        device.isMuteSettable = DeviceVolume::hasMute(id);
        // Comes back ascending and without duplicates; an empty list means the device offered no
        // readable rate.
        const std::vector<double> rates = DeviceVolume::availableSampleRates(id);
        device.offeredSampleRates = QList<double>(rates.begin(), rates.end());
        devices.push_back(std::move(device));
    }
    // The transport key decides first, then the collated name. Example: a USB interface (key 1)
    // sorts before an HDMI display (key 2) whatever their names, while two built-in devices (key
    // 0) are ordered by name. The stable sort keeps system order for exact ties.
    std::stable_sort(devices.begin(), devices.end(), [](const AudioDevice& a, const AudioDevice& b) {
        if (a.transport.sortKey() != b.transport.sortKey())
            return a.transport.sortKey() < b.transport.sortKey();
        return NameCollation::lessThan(a.name, b.name);
    });
    return devices;
}

std::vector<AudioInputDevice> inputDevices()
{
    std::vector<AudioInputDevice> devices;
    for (AudioObjectID id : deviceIDs()) {
        const auto common = readCommonFields(id, kAudioObjectPropertyScopeInput);
        if (!common)
            continue;
        devices.push_back(
            AudioInputDevice{id, common->uid, common->name, common->channels, common->transport});
    }
    // Inputs ignore transport and are ordered by name alone; ties keep system order.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const AudioInputDevice& a, const AudioInputDevice& b) {
                         return NameCollation::lessThan(a.name, b.name);
                     });
    return devices;
}

// An unreadable transport type gives unknown, which has the last sort key (6) in outputDevices.
AudioTransport transport(AudioObjectID device)
{
    const auto code = CoreAudioProperties::readValue<UInt32>(device, kAudioDevicePropertyTransportType);
    return code ? AudioTransport::fromCode(*code) : AudioTransport(AudioTransport::unknown);
}

} // namespace AudioDeviceReader

// Linear scan over a freshly read device list; the first match wins. A device whose UID cannot be
// read yields none, which never compares equal to a QString, so it is passed over. 0 means no
// device matched.
coreaudio::AudioObjectID AudioDeviceReader::findDevice(const QString& uid)
{
    for (AudioObjectID device :
         CoreAudioProperties::readObjectList(kAudioObjectSystemObject, kAudioHardwarePropertyDevices)) {
        if (CoreAudioProperties::readString(device, kAudioDevicePropertyDeviceUID) == uid)
            return device;
    }
    return 0;
}

// The default device id is read as a raw UInt32. A failed read or id 0 gives none, and so does a
// default device whose UID readString cannot read.
std::optional<QString> AudioDeviceReader::defaultOutputUID()
{
    const auto device = CoreAudioProperties::readValue<UInt32>(kAudioObjectSystemObject,
                                                               kAudioHardwarePropertyDefaultOutputDevice);
    if (!device || *device == 0)
        return std::nullopt;
    return CoreAudioProperties::readString(*device, kAudioDevicePropertyDeviceUID);
}
