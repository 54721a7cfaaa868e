// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audio system behind the hardware calls. One backend is installed per process: the program
// installs the PipeWire backend or the simulated one (src/app's AudioSystem chooses), a test the
// one it builds. Until then none is installed: every call fails with kAudio_ParamError and no
// object has a property.
//
// What every backend keeps to, so that the main thread, which makes every call, never waits on
// the audio system:
//
// - No call waits for the audio system to carry it out. A create call checks what it is given,
//   hands the work to the backend's own thread and returns the new object's id; the backend's
//   thread completes the object as the system allows (a tap's streams reach it, an aggregate is
//   joined to its tap and its sub-devices), and the main thread is told through property
//   listeners on the main queue. A destroy call returns at once as well. Only a failure that can
//   be seen at the call (a bad argument, an unknown object, no connection) is its status.
// - An aggregate device is alive ("livn") from its creation until it fails; it plays what its IO
//   proc writes as soon as it is joined, and what arrives before is lost, never heard elsewhere.
// - A property write returns at once; a read of the same property answers the value written
//   until the system shows it, or shows that it did not take it.
// - A process tap destroyed and a tap of the same processes (or of the same application) created
//   in the same main-thread turn hand the processes over: their audio never reaches its own
//   device in between. Only when the turn ends without such a tap does a destroyed tap give the
//   processes their own output back. The tap controller rebuilds a tap this way (destroy, then
//   create) whenever its route or processes change.
// - A process tap takes every process it names and every process of the application its
//   description names by bundle ids and executable names (CATapDescription) that appears later,
//   from its first buffer: a new process of a tapped application is heard only through the tap,
//   before the tap names it.
// - An aggregate device that loses a sub-device plays on the rest; one that loses them all plays
//   on the default output meanwhile, so the application stays heard at the level set, and a
//   sub-device that returns under its UID takes the sound back. Neither needs the aggregate
//   rebuilt.

#include "CoreAudioTypes.h"

namespace coreaudio {

class Backend {
public:
    virtual ~Backend() = default;

    virtual bool hasProperty(AudioObjectID object, const AudioObjectPropertyAddress& address) = 0;
    virtual OSStatus getPropertyDataSize(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                         UInt32* outSize) = 0;
    // On entry *ioSize is the buffer's capacity; on return the bytes written.
    virtual OSStatus getPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                     UInt32* ioSize, void* outData) = 0;
    virtual OSStatus setPropertyData(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                     UInt32 size, const void* data) = 0;
    virtual OSStatus addPropertyListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                         DispatchQueueRef queue,
                                         AudioObjectPropertyListenerBlockRef block) = 0;
    virtual OSStatus removePropertyListener(AudioObjectID object, const AudioObjectPropertyAddress& address,
                                            DispatchQueueRef queue,
                                            AudioObjectPropertyListenerBlockRef block) = 0;

    virtual OSStatus createProcessTap(const CATapDescription& description, AudioObjectID* outTapID) = 0;
    virtual OSStatus destroyProcessTap(AudioObjectID tapID) = 0;
    virtual OSStatus createAggregateDevice(const QVariantMap& description, AudioObjectID* outDeviceID) = 0;
    virtual OSStatus destroyAggregateDevice(AudioObjectID deviceID) = 0;

    virtual OSStatus createIOProcID(AudioDeviceIOProcID* outProcID, AudioObjectID device,
                                    DispatchQueueRef queue, AudioDeviceIOBlockRef block) = 0;
    virtual OSStatus startDevice(AudioObjectID device, AudioDeviceIOProcID procID) = 0;
    virtual OSStatus stopDevice(AudioObjectID device, AudioDeviceIOProcID procID) = 0;
    virtual OSStatus destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID procID) = 0;
};

// Installs the backend every hardware call forwards to; returns the previous one.
std::shared_ptr<Backend> installBackend(std::shared_ptr<Backend> backend);
std::shared_ptr<Backend> installedBackend();

} // namespace coreaudio
