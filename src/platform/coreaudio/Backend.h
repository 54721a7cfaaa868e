// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The audio system behind the hardware calls. One backend is installed per process: the program
// installs the PipeWire backend or the simulated one (src/app's AudioSystem chooses), a test the
// one it builds. Until then none is installed: every call fails with kAudio_ParamError and no
// object has a property.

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
