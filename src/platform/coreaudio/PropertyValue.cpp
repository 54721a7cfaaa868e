// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/coreaudio/PropertyValue.h"

#include <algorithm>
#include <cstring>

namespace coreaudio {

PropertyValue PropertyValue::ofText(const QString& value)
{
    PropertyValue v;
    v.text = value;
    return v;
}

// Stores the ids as raw bytes with itemSize 4, so copyTo gives a short buffer whole ids only.
PropertyValue PropertyValue::idList(const std::vector<AudioObjectID>& ids)
{
    PropertyValue v;
    v.bytes =
        QByteArray(reinterpret_cast<const char*>(ids.data()), qsizetype(ids.size() * sizeof(AudioObjectID)));
    v.itemSize = sizeof(AudioObjectID);
    return v;
}

UInt32 PropertyValue::announcedSize() const
{
    // A text announces the size of one handle, not its length, because copyTo hands out an
    // AudioStringRef.
    return text ? UInt32(sizeof(AudioStringRef)) : UInt32(bytes.size());
}

OSStatus PropertyValue::copyTo(UInt32* ioSize, void* outData) const
{
    if (text) {
        if (*ioSize < sizeof(AudioStringRef))
            return kAudioHardwareBadPropertySizeError;
        // Each successful copy of a text makes a new handle, which the receiver owns.
        const AudioStringRef ref = AudioStringCreate(*text);
        std::memcpy(outData, &ref, sizeof(ref));
        *ioSize = sizeof(ref);
        return noErr;
    }
    const auto size = UInt32(bytes.size());
    UInt32 count = size;
    if (itemSize > 0) {
        // Copies as many whole items as fit: a 10-byte buffer for three 4-byte ids gets two, 8
        // bytes.
        count = std::min(*ioSize, size) / UInt32(itemSize) * UInt32(itemSize);
        // Only an empty list may copy zero bytes; a non-empty list fails when not even one item
        // fits.
        if (count == 0 && size > 0)
            return kAudioHardwareBadPropertySizeError;
    } else if (*ioSize < size) {
        return kAudioHardwareBadPropertySizeError;
    }
    std::memcpy(outData, bytes.constData(), count);
    *ioSize = count;
    return noErr;
}

} // namespace coreaudio
