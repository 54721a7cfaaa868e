// SPDX-License-Identifier: GPL-3.0-or-later
// One property's answer into a caller's buffer, by the platform's rules every backend answers
// with: a value needs room for all of it, a list fills a short buffer with whole items only, a
// text is a pointer-sized handle; a failure writes nothing.
#include "platform/coreaudio/PropertyValue.h"
#include "platform/coreaudio/CoreAudio.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using namespace coreaudio;

TEST(PropertyValue, ValuesAndListsCopyOnlyWhatFitsWhole)
{
    struct Case {
        const char* what;
        PropertyValue value;
        UInt32 capacity;
        OSStatus status;
        UInt32 sizeAfter; // what *ioSize says after the call
    };
    const Case cases[] = {
        {"a scalar into its size", PropertyValue::scalar(UInt32(7)), 4, noErr, 4},
        {"a scalar into more", PropertyValue::scalar(UInt32(7)), 16, noErr, 4},
        {"a scalar into less", PropertyValue::scalar(Float64(48000)), 4, kAudioHardwareBadPropertySizeError,
         4},
        {"a list into its size", PropertyValue::idList({1, 2, 3}), 12, noErr, 12},
        {"a list into more", PropertyValue::idList({1, 2, 3}), 16, noErr, 12},
        {"a list into one and a half items", PropertyValue::idList({1, 2, 3}), 6, noErr, 4},
        {"a list into less than an item", PropertyValue::idList({1, 2, 3}), 3,
         kAudioHardwareBadPropertySizeError, 3},
        {"an empty list into nothing", PropertyValue::idList({}), 0, noErr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<unsigned char, 16> buffer;
        buffer.fill(0xab);
        UInt32 size = c.capacity;
        EXPECT_EQ(c.value.copyTo(&size, buffer.data()), c.status);
        EXPECT_EQ(size, c.sizeAfter);
        const std::size_t copied = c.status == noErr ? c.sizeAfter : 0;
        EXPECT_EQ(std::memcmp(buffer.data(), c.value.bytes.constData(), copied), 0);
        for (std::size_t i = copied; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xab) << "byte " << i << " written past the answer";
    }
}

TEST(PropertyValue, ATextIsAnOwnedHandleThatNeedsAPointersRoom)
{
    const PropertyValue name = PropertyValue::ofText(QStringLiteral("Speakers"));
    EXPECT_EQ(name.announcedSize(), sizeof(AudioStringRef));

    AudioStringRef handle = nullptr;
    UInt32 size = 4;
    EXPECT_EQ(name.copyTo(&size, &handle), kAudioHardwareBadPropertySizeError);
    EXPECT_EQ(handle, nullptr);

    size = sizeof(handle);
    ASSERT_EQ(name.copyTo(&size, &handle), noErr);
    EXPECT_EQ(size, sizeof(handle));
    EXPECT_EQ(AudioStringGetText(handle), QStringLiteral("Speakers"));
    AudioStringRelease(handle);
}

} // namespace
