// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One property's answer as a backend holds it, and the platform's rules for handing it to a
// caller's buffer: a text travels as a pointer-sized owned handle, a list fills a short buffer
// with whole items only, and any other value needs room for all of it. Every backend answers
// through here, so the quiet failures the engine relies on are the same whatever plays.

#include "platform/coreaudio/CoreAudioTypes.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace coreaudio {

struct PropertyValue {
    QByteArray bytes;
    std::optional<QString> text;
    std::size_t itemSize = 0; // lists: a short buffer takes whole items
    bool writable = false;

    template <typename T> static PropertyValue scalar(T value, bool writable = false)
    {
        PropertyValue v;
        v.bytes = QByteArray(reinterpret_cast<const char*>(&value), sizeof(T));
        v.writable = writable;
        return v;
    }
    static PropertyValue ofText(const QString& value);
    static PropertyValue idList(const std::vector<AudioObjectID>& ids);

    // The size a caller is told to allocate.
    UInt32 announcedSize() const;
    // Copies the answer into a buffer of *ioSize bytes and sets *ioSize to what was written;
    // kAudioHardwareBadPropertySizeError, writing nothing, when the buffer is too small.
    OSStatus copyTo(UInt32* ioSize, void* outData) const;
};

} // namespace coreaudio
