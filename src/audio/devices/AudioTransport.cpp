// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/devices/AudioTransport.h"

#include <array>

using namespace coreaudio;

namespace {

// name is the text that fromName matches and name() returns, sortKey orders output devices, and
// symbolName names the symbol image.
struct KindInfo {
    const char* name;
    int sortKey;
    const char* symbolName;
};

// Indexed by Kind.
constexpr std::array<KindInfo, 10> kinds{{
    {"builtIn", 0, "laptopcomputer"},
    {"usb", 1, "cable.connector"},
    {"bluetooth", 4, "bluetooth"},
    {"hdmi", 2, "display"},
    {"displayPort", 2, "display"},
    {"airPlay", 4, "airplayaudio"},
    {"thunderbolt", 1, "bolt.horizontal"},
    {"aggregate", 3, "square.stack.3d.up"},
    {"virtual", 5, "waveform.path"},
    {"unknown", 6, "speaker.wave.2"},
}};
// Ties the table length to the enum, so a Kind without a row (or a row without a Kind) fails to
// compile. Row order must still follow the enum order by hand.
static_assert(kinds.size() == AudioTransport::unknown + 1);

} // namespace

// Both the Bluetooth and Bluetooth LE codes map to bluetooth; any code not listed maps to unknown.
AudioTransport AudioTransport::fromCode(UInt32 code)
{
    switch (code) {
    case kAudioDeviceTransportTypeBuiltIn:
        return builtIn;
    case kAudioDeviceTransportTypeUSB:
        return usb;
    case kAudioDeviceTransportTypeBluetooth:
    case kAudioDeviceTransportTypeBluetoothLE:
        return bluetooth;
    case kAudioDeviceTransportTypeHDMI:
        return hdmi;
    case kAudioDeviceTransportTypeDisplayPort:
        return displayPort;
    case kAudioDeviceTransportTypeAirPlay:
        return airPlay;
    case kAudioDeviceTransportTypeThunderbolt:
        return thunderbolt;
    case kAudioDeviceTransportTypeAggregate:
        return aggregate;
    case kAudioDeviceTransportTypeVirtual:
        return virtual_;
    default:
        return unknown;
    }
}

// Linear search of the table, so the name accepted for virtual_ is the literal "virtual". The
// match is case-sensitive, so "USB" gives none.
std::optional<AudioTransport> AudioTransport::fromName(const QString& name)
{
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (name == QLatin1String(kinds[i].name))
            return AudioTransport(Kind(i));
    }
    return std::nullopt;
}

QString AudioTransport::name() const
{
    // Indexes the table by the stored kind, so the index stays within the ten rows only while
    // m_kind holds one of the enumerators.
    return QString::fromLatin1(kinds[m_kind].name);
}

// HDMI and DisplayPort share key 2, and Bluetooth and AirPlay share key 4, so each pair falls
// through to name order in outputDevices.
int AudioTransport::sortKey() const
{
    return kinds[m_kind].sortKey;
}

QString AudioTransport::symbolName() const
{
    return QString::fromLatin1(kinds[m_kind].symbolName);
}
