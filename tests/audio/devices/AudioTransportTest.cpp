// SPDX-License-Identifier: GPL-3.0-or-later
#include "audio/devices/AudioTransport.h"

#include <gtest/gtest.h>

using namespace coreaudio;

namespace {

// Table-driven check of `AudioTransport`: each raw transport code maps to a kind, a name, a sort
// key and a symbol name. Each name reads back to the same kind through `fromName`. Both the
// auto-aggregate code and zero fall to unknown, which has the last key, 6. `fromName` matches only
// the exact lowercase names and rejects the enum's `virtual_` spelling.
struct TransportCase {
    UInt32 code;
    AudioTransport::Kind kind;
    const char* name;
    int sortKey;
    const char* symbolName;
};

TEST(AudioTransportTest, CodesMapToKindsWithTheirKeysNamesAndSymbols)
{
    // Both bluetooth codes give the same kind. hdmi and displayPort are separate kinds but share
    // key 2 and their symbol.
    const TransportCase cases[] = {
        {fourCC("bltn"), AudioTransport::builtIn, "builtIn", 0, "laptopcomputer"},
        {fourCC("usb "), AudioTransport::usb, "usb", 1, "cable.connector"},
        {fourCC("blue"), AudioTransport::bluetooth, "bluetooth", 4, "bluetooth"},
        {fourCC("blea"), AudioTransport::bluetooth, "bluetooth", 4, "bluetooth"},
        {fourCC("hdmi"), AudioTransport::hdmi, "hdmi", 2, "display"},
        {fourCC("dprt"), AudioTransport::displayPort, "displayPort", 2, "display"},
        {fourCC("airp"), AudioTransport::airPlay, "airPlay", 4, "airplayaudio"},
        {fourCC("thun"), AudioTransport::thunderbolt, "thunderbolt", 1, "bolt.horizontal"},
        {fourCC("grup"), AudioTransport::aggregate, "aggregate", 3, "square.stack.3d.up"},
        {fourCC("virt"), AudioTransport::virtual_, "virtual", 5, "waveform.path"},
        {kAudioDeviceTransportTypeAutoAggregate, AudioTransport::unknown, "unknown", 6, "speaker.wave.2"},
        {0, AudioTransport::unknown, "unknown", 6, "speaker.wave.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(fourCCText(c.code));
        const AudioTransport transport = AudioTransport::fromCode(c.code);
        EXPECT_EQ(transport, c.kind);
        EXPECT_EQ(transport.name(), QString(c.name));
        EXPECT_EQ(transport.sortKey(), c.sortKey);
        EXPECT_EQ(transport.symbolName(), QString(c.symbolName));
        // `fromName` must return the same kind that `fromCode` produced.
        EXPECT_EQ(AudioTransport::fromName(c.name), transport);
    }
}

TEST(AudioTransportTest, NamesMatchExactly)
{
    EXPECT_EQ(AudioTransport::fromName("USB"), std::nullopt);
    EXPECT_EQ(AudioTransport::fromName("virtual_"), std::nullopt);
    EXPECT_EQ(AudioTransport::fromName(""), std::nullopt);
}

} // namespace
