// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audio hardware calls the engine makes. Each forwards to the installed Backend, so the same
// engine code runs on the simulated system in tests and on a real sound server.

#include "Backend.h"
#include "CoreAudioTypes.h"

namespace coreaudio {

// Gives a bool rather than a status, so a caller learns only whether the property answers at this
// address.
bool AudioObjectHasProperty(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress);
// For a text property the size to allocate is that of one AudioStringRef handle, not the length of
// the text.
OSStatus AudioObjectGetPropertyDataSize(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                        UInt32 inQualifierDataSize, const void* inQualifierData,
                                        UInt32* outDataSize);
// *ioDataSize goes in as the buffer's capacity and comes back as the bytes written; a text answer
// arrives as an owned handle the caller passes to AudioStringRelease.
OSStatus AudioObjectGetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData,
                                    UInt32* ioDataSize, void* outData);
// inDataSize must match the value's layout in CoreAudioTypes.h, for example 4 bytes for a Float32
// volume or for a UInt32 mute flag.
OSStatus AudioObjectSetPropertyData(AudioObjectID inObjectID, const AudioObjectPropertyAddress* inAddress,
                                    UInt32 inQualifierDataSize, const void* inQualifierData,
                                    UInt32 inDataSize, const void* inData);
// Keep the shared pointer passed here, because that pointer is what later identifies this
// listener.
OSStatus AudioObjectAddPropertyListenerBlock(AudioObjectID inObjectID,
                                             const AudioObjectPropertyAddress* inAddress,
                                             DispatchQueueRef inDispatchQueue,
                                             AudioObjectPropertyListenerBlockRef inListener);
// Needs the same object, address and listener pointer as the matching add; a separate but equal
// std::function does not match.
OSStatus AudioObjectRemovePropertyListenerBlock(AudioObjectID inObjectID,
                                                const AudioObjectPropertyAddress* inAddress,
                                                DispatchQueueRef inDispatchQueue,
                                                AudioObjectPropertyListenerBlockRef inListener);
// On success *outTapID names the new tap, which is released by passing that id to
// AudioHardwareDestroyProcessTap.
OSStatus AudioHardwareCreateProcessTap(const CATapDescription& inDescription, AudioObjectID* outTapID);
OSStatus AudioHardwareDestroyProcessTap(AudioObjectID inTapID);
// The map uses the kAudioAggregateDevice key texts, and its sub-device and tap entries use the
// kAudioSubDevice and kAudioSubTap keys.
OSStatus AudioHardwareCreateAggregateDevice(const QVariantMap& inDescription, AudioObjectID* outDeviceID);
OSStatus AudioHardwareDestroyAggregateDevice(AudioObjectID inDeviceID);
OSStatus AudioDeviceCreateIOProcIDWithBlock(AudioDeviceIOProcID* outIOProcID, AudioObjectID inDevice,
                                            DispatchQueueRef inDispatchQueue,
                                            AudioDeviceIOBlockRef inIOBlock);
// Takes the id that AudioDeviceCreateIOProcIDWithBlock returned for this same device.
OSStatus AudioDeviceStart(AudioObjectID inDevice, AudioDeviceIOProcID inProcID);
OSStatus AudioDeviceStop(AudioObjectID inDevice, AudioDeviceIOProcID inProcID);
OSStatus AudioDeviceDestroyIOProcID(AudioObjectID inDevice, AudioDeviceIOProcID inIOProcID);

// The host clock in nanoseconds (monotonic); the render path stamps its cycles with it.
std::uint64_t AudioGetCurrentHostTime() noexcept;

} // namespace coreaudio
