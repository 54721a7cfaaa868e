// SPDX-License-Identifier: GPL-3.0-or-later
#include "CoreAudio.h"

#include <chrono>
#include <mutex>

namespace coreaudio {

struct AudioStringObject {
    QString text;
};

// The caller owns the new object and frees it with AudioStringRelease.
AudioStringRef AudioStringCreate(const QString& text)
{
    return new AudioStringObject{text};
}

QString AudioStringGetText(AudioStringRef string)
{
    // A null reference reads as an empty string.
    return string ? string->text : QString();
}

void AudioStringRelease(AudioStringRef string)
{
    // Releasing null is a no-op, since delete of a null pointer does nothing.
    delete string;
}

// Most significant byte first, bytes copied unfiltered: 0x41424344 gives "ABCD".
std::string fourCCText(std::uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[i] = char((code >> (24 - 8 * i)) & 0xff);
    return text;
}

DispatchQueueRef dispatchMainQueue()
{
    // A function-local static, so every call returns the same queue object, built once on first
    // use.
    static const DispatchQueueRef main = std::make_shared<const DispatchQueue>(DispatchQueue{"main", true});
    return main;
}

DispatchQueueRef dispatchQueueCreate(std::string label)
{
    // Each call makes a distinct, non-main queue, even when two labels are equal.
    return std::make_shared<const DispatchQueue>(DispatchQueue{std::move(label), false});
}

namespace {

// Installed once at start-up and swapped only by tests between cases; the lock keeps a swap
// from tearing the pointer a concurrent main-thread call is copying.
std::mutex& backendMutex()
{
    // Guards only the slot's pointer, not calls into the backend.
    static std::mutex m;
    return m;
}

std::shared_ptr<Backend>& backendSlot()
{
    static std::shared_ptr<Backend> slot;
    return slot;
}

// Returns a copy taken under the lock, so the backend stays alive through a call even if another
// thread swaps it out meanwhile.
std::shared_ptr<Backend> backend()
{
    std::lock_guard lock(backendMutex());
    return backendSlot();
}

} // namespace

std::shared_ptr<Backend> installBackend(std::shared_ptr<Backend> newBackend)
{
    std::lock_guard lock(backendMutex());
    // Swapping hands the previous backend back to the caller; installing null uninstalls, after
    // which every call fails with kAudio_ParamError.
    std::swap(backendSlot(), newBackend);
    return newBackend;
}

std::shared_ptr<Backend> installedBackend()
{
    return backend();
}

bool AudioObjectHasProperty(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress)
{
    // No backend or a null address reads as no property.
    auto b = backend();
    return b && inAddress && b->hasProperty(inObjectID, *inAddress);
}

// The qualifier size and data are accepted but not passed on.
OSStatus AudioObjectGetPropertyDataSize(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                        UInt32, const void*, UInt32* outDataSize)
{
    auto b = backend();
    if (!b || !inAddress || !outDataSize)
        return kAudio_ParamError;
    return b->getPropertyDataSize(inObjectID, *inAddress, outDataSize);
}

OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32, const void*, UInt32* ioDataSize, void* outData)
{
    auto b = backend();
    if (!b || !inAddress || !ioDataSize)
        return kAudio_ParamError;
    // outData is not checked here; a null buffer is left to the backend.
    return b->getPropertyData(inObjectID, *inAddress, ioDataSize, outData);
}

OSStatus AudioObjectSetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32, const void*, UInt32 inDataSize, const void* inData)
{
    auto b = backend();
    if (!b || !inAddress)
        return kAudio_ParamError;
    // inData may be null; the backend judges it against inDataSize.
    return b->setPropertyData(inObjectID, *inAddress, inDataSize, inData);
}

OSStatus AudioObjectAddPropertyListenerBlock(AudioObjectID inObjectID,
                                             const AudioObjectPropertyAddress* inAddress,
                                             DispatchQueueRef inDispatchQueue,
                                             AudioObjectPropertyListenerBlockRef inListener)
{
    auto b = backend();
    // A listener must be given; a null one fails before reaching the backend.
    if (!b || !inAddress || !inListener)
        return kAudio_ParamError;
    return b->addPropertyListener(inObjectID, *inAddress, std::move(inDispatchQueue), std::move(inListener));
}

OSStatus AudioObjectRemovePropertyListenerBlock(AudioObjectID inObjectID,
                                                const AudioObjectPropertyAddress* inAddress,
                                                DispatchQueueRef inDispatchQueue,
                                                AudioObjectPropertyListenerBlockRef inListener)
{
    auto b = backend();
    if (!b || !inAddress || !inListener)
        return kAudio_ParamError;
    return b->removePropertyListener(inObjectID, *inAddress, std::move(inDispatchQueue),
                                     std::move(inListener));
}

OSStatus AudioHardwareCreateProcessTap(const CATapDescription& inDescription, AudioObjectID* outTapID)
{
    auto b = backend();
    if (!b || !outTapID)
        return kAudio_ParamError;
    return b->createProcessTap(inDescription, outTapID);
}

OSStatus AudioHardwareDestroyProcessTap(AudioObjectID inTapID)
{
    auto b = backend();
    // Destroy calls check only for a backend; an unknown id is the backend's to report.
    return b ? b->destroyProcessTap(inTapID) : kAudio_ParamError;
}

OSStatus AudioHardwareCreateAggregateDevice(const QVariantMap& inDescription, AudioObjectID* outDeviceID)
{
    auto b = backend();
    if (!b || !outDeviceID)
        return kAudio_ParamError;
    return b->createAggregateDevice(inDescription, outDeviceID);
}

OSStatus AudioHardwareDestroyAggregateDevice(AudioObjectID inDeviceID)
{
    auto b = backend();
    return b ? b->destroyAggregateDevice(inDeviceID) : kAudio_ParamError;
}

OSStatus AudioDeviceCreateIOProcIDWithBlock(AudioDeviceIOProcID* outIOProcID, AudioObjectID inDevice,
                                            DispatchQueueRef inDispatchQueue, AudioDeviceIOBlockRef inIOBlock)
{
    auto b = backend();
    // Both an out-pointer and an IO block are required before the backend sees the request.
    if (!b || !outIOProcID || !inIOBlock)
        return kAudio_ParamError;
    return b->createIOProcID(outIOProcID, inDevice, std::move(inDispatchQueue), std::move(inIOBlock));
}

OSStatus AudioDeviceStart(AudioObjectID inDevice, AudioDeviceIOProcID inProcID)
{
    auto b = backend();
    return b ? b->startDevice(inDevice, inProcID) : kAudio_ParamError;
}

OSStatus AudioDeviceStop(AudioObjectID inDevice, AudioDeviceIOProcID inProcID)
{
    auto b = backend();
    return b ? b->stopDevice(inDevice, inProcID) : kAudio_ParamError;
}

OSStatus AudioDeviceDestroyIOProcID(AudioObjectID inDevice, AudioDeviceIOProcID inIOProcID)
{
    auto b = backend();
    return b ? b->destroyIOProcID(inDevice, inIOProcID) : kAudio_ParamError;
}

// Nanoseconds of the steady clock: monotonic with an unspecified epoch, so only differences
// between readings mean anything.
std::uint64_t AudioGetCurrentHostTime() noexcept
{
    return std::uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count());
}

} // namespace coreaudio
