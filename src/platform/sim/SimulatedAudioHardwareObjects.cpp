// SPDX-License-Identifier: GPL-3.0-or-later
// Process taps, aggregate devices and IO procs of the simulated audio system.
#include "SimulatedAudioHardware_p.h"
#include "platform/coreaudio/AggregateDescription.h"
#include "platform/system/MainQueue.h"

#include <utility>

namespace sim {

using namespace coreaudio;

namespace {

// Lays out one AudioBufferList in storage with one buffer per layout entry, each pointing at its
// own float vector of one cycle, kCycleFrames frames times that entry's channel count. The list
// points into data, so data must not be resized or reassigned afterwards. Example: layout {2, 1}
// gives two buffers of kCycleFrames*2 and kCycleFrames*1 floats, with mDataByteSize four bytes per
// float.
void buildList(std::vector<std::byte>& storage, std::vector<std::vector<float>>& data,
               const std::vector<std::uint32_t>& layout)
{
    // Zero-filled, so every header field not set below starts at zero.
    storage.assign(audioBufferListSize(layout.size()), std::byte{0});
    reinterpret_cast<AudioBufferList*>(storage.data())->mNumberBuffers = UInt32(layout.size());
    data.resize(layout.size());
    for (std::size_t i = 0; i < layout.size(); ++i) {
        data[i].assign(std::size_t(kCycleFrames) * layout[i], 0.0f);
        AudioBuffer* buffer = bufferAt(storage.data(), i);
        buffer->mNumberChannels = layout[i];
        buffer->mDataByteSize = UInt32(data[i].size() * sizeof(float));
        buffer->mData = data[i].data();
    }
}

} // namespace

// Called with the model mutex held. Puts a muting tap's process ids in heldMuted, and its whole
// description in heldMutedApplications when it names bundle IDs or executable names. Both stay
// filled until a task posted to the main queue clears them. An unmuted tap holds nothing.
void SimulatedAudioHardware::Impl::holdMutedForTurn(const SimTap& tap)
{
    if (tap.description.muteBehavior == CATapUnmuted)
        return;
    heldMuted.insert(tap.description.processes.begin(), tap.description.processes.end());
    if (!tap.description.bundleIDs.empty() || !tap.description.executableNames.empty())
        heldMutedApplications.push_back(tap.description);
    // std::exchange returns the earlier flag. When a clearing task is already pending it will
    // clear these entries too, so no second task is posted.
    if (std::exchange(heldPosted, true))
        return;
    // The task takes the model mutex itself, because it runs after this call has released it.
    MainQueue::post([alive = std::weak_ptr<int>(lifetime), this] {
        // Posted and run on the main thread, where the hardware is destroyed too: alive now,
        // alive for the whole task.
        if (!alive.lock())
            return;
        std::lock_guard lock(mutex);
        heldMuted.clear();
        heldMutedApplications.clear();
        heldPosted = false;
    });
}

// Applies the tap overload to every tap the aggregate lists that still exists. An unknown
// aggregate, or a plain device id passed by stopDevice or destroyIOProcID, holds nothing.
void SimulatedAudioHardware::Impl::holdMutedForTurn(AudioObjectID aggregate)
{
    const auto it = aggregates.find(aggregate);
    if (it == aggregates.end())
        return;
    for (const QUuid& uuid : it->second.tapUUIDs) {
        if (const SimTap* tap = tapByUUID(uuid))
            holdMutedForTurn(*tap);
    }
}

// outTapID is reset to kAudioObjectUnknown before any check, so every failure leaves it there. The
// checks run in order: injected fault, non-empty process list, then every process known.
OSStatus SimulatedAudioHardware::createProcessTap(const CATapDescription& description,
                                                  AudioObjectID* outTapID)
{
    if (!outTapID)
        return kAudio_ParamError;
    *outTapID = kAudioObjectUnknown;
    std::lock_guard lock(d->mutex);
    if (auto status = d->fault(Call::CreateProcessTap))
        return *status;
    if (description.processes.empty())
        return kAudioHardwareIllegalOperationError;
    for (AudioObjectID process : description.processes) {
        if (!d->processes.count(process))
            return kAudioHardwareBadObjectError;
    }
    SimTap tap;
    tap.id = d->newID();
    tap.description = description;
    if (tap.description.uuid.isNull())
        tap.description.uuid = QUuid::createUuid();
    // Aggregates find their taps by UUID through tapByUUID, so a second tap with a UUID already in
    // use is refused.
    if (d->tapByUUID(tap.description.uuid))
        return kAudioHardwareIllegalOperationError;
    *outTapID = tap.id;
    d->taps[tap.id] = std::move(tap);
    return noErr;
}

// The muting is held before the erase, while the tap's description still exists.
OSStatus SimulatedAudioHardware::destroyProcessTap(AudioObjectID tapID)
{
    std::lock_guard lock(d->mutex);
    if (auto status = d->fault(Call::DestroyProcessTap))
        return *status;
    const auto it = d->taps.find(tapID);
    if (it == d->taps.end())
        return kAudioHardwareBadObjectError;
    d->holdMutedForTurn(it->second);
    d->taps.erase(it);
    return noErr;
}

// Validation order: fault, then a UID that is non-empty and unused by devices and aggregates, then
// sub-device and tap lists that parse. Each sub-device must exist, each tap entry must be the UUID
// of a live tap, and a named main sub-device must exist. Any failure leaves no trace in the model.
OSStatus SimulatedAudioHardware::createAggregateDevice(const QVariantMap& description,
                                                       AudioObjectID* outDeviceID)
{
    if (!outDeviceID)
        return kAudio_ParamError;
    *outDeviceID = kAudioObjectUnknown;
    bool isPrivate = false;
    {
        std::lock_guard lock(d->mutex);
        if (auto status = d->fault(Call::CreateAggregateDevice))
            return *status;
        SimAggregate a;
        a.description = description;
        a.uid = description.value(kAudioAggregateDeviceUIDKey).toString();
        if (a.uid.isEmpty() || d->deviceByUID(a.uid, false) || d->aggregateByUID(a.uid))
            return kAudioHardwareIllegalOperationError;
        a.name = description.value(kAudioAggregateDeviceNameKey).toString();
        a.stacked = description.value(kAudioAggregateDeviceIsStackedKey).toBool();
        a.isPrivate = description.value(kAudioAggregateDeviceIsPrivateKey).toBool();

        const auto subDevices =
            descriptionEntryUIDs(description.value(kAudioAggregateDeviceSubDeviceListKey));
        const auto tapUIDs = descriptionEntryUIDs(description.value(kAudioAggregateDeviceTapListKey));
        // descriptionEntryUIDs gives an empty optional for a malformed list, and either malformed
        // list refuses the whole description.
        if (!subDevices || !tapUIDs)
            return kAudioHardwareIllegalOperationError;
        for (const QString& uid : *subDevices) {
            if (!d->deviceByUID(uid))
                return kAudioHardwareBadDeviceError;
        }
        a.subDeviceUIDs = *subDevices;
        for (const QString& uid : *tapUIDs) {
            const QUuid uuid(uid);
            if (uuid.isNull() || !d->tapByUUID(uuid))
                return kAudioHardwareBadObjectError;
            a.tapUUIDs.push_back(uuid);
        }
        const QString master = description.value(kAudioAggregateDeviceMainSubDeviceKey).toString();
        if (!master.isEmpty() && !d->deviceByUID(master))
            return kAudioHardwareBadDeviceError;
        // The main UID is the explicit main key, else the first sub-device, else empty. Example:
        // sub-devices {"A", "B"} with no main key give "A".
        a.mainUID = !master.isEmpty()         ? master
                    : a.subDeviceUIDs.empty() ? QString()
                                              : a.subDeviceUIDs.front();
        // Output layout and fallback rate come from the main device. Without one the aggregate
        // gets no output buffers or output streams.
        if (const SimDevice* main = d->deviceByUID(a.mainUID)) {
            a.outputLayout = main->spec.output;
            a.fallbackRate = main->spec.sampleRate;
        }

        a.id = d->newID();
        // Each stream records its owner so destruction can erase it by owner. Example: a main
        // output {2} and two taps give one 2-channel output stream and two 2-channel tap input
        // streams.
        for (std::uint32_t channels : a.outputLayout) {
            const AudioObjectID stream = d->newID();
            d->streams[stream] = {a.id, false, channels, false};
            a.outputStreams.push_back(stream);
        }
        for (std::size_t i = 0; i < a.tapUUIDs.size(); ++i) {
            const AudioObjectID stream = d->newID();
            d->streams[stream] = {a.id, true, 2, true};
            a.inputStreams.push_back(stream);
        }
        isPrivate = a.isPrivate;
        *outDeviceID = a.id;
        d->aggregates[a.id] = std::move(a);
    }
    // Sent after the model lock is released. A private aggregate never appears in the device list,
    // so that list's listeners are not told.
    if (!isPrivate)
        d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyDevices);
    return noErr;
}

// Holds the taps' muting, takes the aggregate's IO procs out of the model and drops its streams,
// all under the lock. The taken procs' threads are stopped after the lock is released, so a block
// that calls back into the hardware can finish.
OSStatus SimulatedAudioHardware::destroyAggregateDevice(AudioObjectID deviceID)
{
    std::vector<std::shared_ptr<SimIOProc>> stopped;
    bool isPrivate = false;
    {
        std::lock_guard lock(d->mutex);
        if (auto status = d->fault(Call::DestroyAggregateDevice))
            return *status;
        auto it = d->aggregates.find(deviceID);
        if (it == d->aggregates.end())
            return kAudioHardwareBadDeviceError;
        isPrivate = it->second.isPrivate;
        d->holdMutedForTurn(deviceID);
        stopped = d->takeProcsOf(deviceID);
        std::erase_if(d->streams, [&](const auto& entry) { return entry.second.owner == deviceID; });
        d->aggregates.erase(it);
    }
    for (auto& proc : stopped)
        Impl::stopProcThread(*proc);
    if (!isPrivate)
        d->notify(kAudioObjectSystemObject, kAudioHardwarePropertyDevices);
    return noErr;
}

// An aggregate's proc gets the main device's output layout and one stereo input buffer per tap. A
// plain device's proc gets its spec's output and input layouts. Every buffer is sized for one
// cycle.
OSStatus SimulatedAudioHardware::createIOProcID(AudioDeviceIOProcID* outProcID, AudioObjectID device,
                                                DispatchQueueRef queue, AudioDeviceIOBlockRef block)
{
    if (!outProcID)
        return kAudio_ParamError;
    *outProcID = nullptr;
    std::lock_guard lock(d->mutex);
    if (auto status = d->fault(Call::CreateIOProcID))
        return *status;
    // Checked after the fault, so an injected fault is answered even when the block is missing.
    if (!block)
        return kAudio_ParamError;
    auto proc = std::make_shared<SimIOProc>();
    if (auto it = d->aggregates.find(device); it != d->aggregates.end()) {
        proc->outputLayout = it->second.outputLayout;
        proc->inputLayout.assign(it->second.tapUUIDs.size(), 2);
    } else if (const SimDevice* dev = d->device(device)) {
        proc->outputLayout = dev->spec.output;
        proc->inputLayout = dev->spec.input;
    } else {
        return kAudioHardwareBadDeviceError;
    }
    proc->token = d->nextProcToken++;
    proc->device = device;
    proc->queue = std::move(queue);
    proc->block = std::move(block);
    buildList(proc->inputListStorage, proc->inputData, proc->inputLayout);
    buildList(proc->outputListStorage, proc->outputData, proc->outputLayout);
    proc->outputChannels = sum(proc->outputLayout);
    // Interleaved scratch for a whole cycle. Example: output layout {2, 2} gives outputChannels 4
    // and 4*kCycleFrames floats.
    proc->outputInterleaved.assign(std::size_t(kCycleFrames) * proc->outputChannels, 0.0f);
    d->procs[proc->token] = proc;
    // The id is an opaque handle: a number that is never reused, never dereferenced.
    *outProcID = reinterpret_cast<AudioDeviceIOProcID>(proc->token);
    return noErr;
}

// A proc id matches only together with the device it was created on. A mismatched device answers
// end, as an unknown id does.
std::map<std::uintptr_t, std::shared_ptr<SimIOProc>>::iterator
SimulatedAudioHardware::Impl::findProc(AudioObjectID device, AudioDeviceIOProcID procID)
{
    auto it = procs.find(reinterpret_cast<std::uintptr_t>(procID));
    return it != procs.end() && it->second->device == device ? it : procs.end();
}

// Starting an already started proc answers noErr and changes nothing. In RealTime mode the first
// start spawns the proc's thread, and if that fails the proc stays unstarted. In Manual mode only
// the flag is set.
OSStatus SimulatedAudioHardware::startDevice(AudioObjectID device, AudioDeviceIOProcID procID)
{
    std::lock_guard lock(d->mutex);
    if (auto status = d->fault(Call::DeviceStart))
        return *status;
    if (!d->aggregates.count(device) && !d->device(device))
        return kAudioHardwareBadDeviceError;
    auto it = d->findProc(device, procID);
    if (it == d->procs.end())
        return kAudioHardwareIllegalOperationError;
    if (!it->second->started) {
        if (d->mode == ClockMode::RealTime && !d->startProcThread(it->second))
            return kAudioHardwareUnspecifiedError;
        it->second->started = true;
    }
    return noErr;
}

// Stopping a proc that was never started answers noErr and holds no muting.
OSStatus SimulatedAudioHardware::stopDevice(AudioObjectID device, AudioDeviceIOProcID procID)
{
    std::shared_ptr<SimIOProc> proc;
    {
        std::lock_guard lock(d->mutex);
        if (auto status = d->fault(Call::DeviceStop))
            return *status;
        auto it = d->findProc(device, procID);
        if (it == d->procs.end())
            return kAudioHardwareIllegalOperationError;
        if (!it->second->started)
            return noErr;
        it->second->started = false;
        d->holdMutedForTurn(device);
        proc = it->second;
    }
    // Joined without the model lock: the block may itself ask the hardware something.
    Impl::stopProcThread(*proc);
    return noErr;
}

// Works on started and stopped procs alike. Only a started one holds muting. The proc leaves procs
// under the lock, so no later call can find it.
OSStatus SimulatedAudioHardware::destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID procID)
{
    std::shared_ptr<SimIOProc> proc;
    {
        std::lock_guard lock(d->mutex);
        if (auto status = d->fault(Call::DestroyIOProcID))
            return *status;
        auto it = d->findProc(device, procID);
        if (it == d->procs.end())
            return kAudioHardwareIllegalOperationError;
        proc = it->second;
        if (proc->started)
            d->holdMutedForTurn(device);
        proc->started = false;
        d->procs.erase(it);
    }
    Impl::stopProcThread(*proc);
    return noErr;
}

} // namespace sim
