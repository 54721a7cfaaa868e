// SPDX-License-Identifier: GPL-3.0-or-later
// Process taps (private null sinks the tapped streams are moved onto), aggregate devices (one
// filter fanning a tap out to every sub-device) and their IO procs, on the PipeWire graph.
#include "PipeWireAudioHardware_p.h"
#include "StereoChannelMap.h"
#include "platform/coreaudio/AggregateDescription.h"
#include "platform/system/MainQueue.h"

#include <spa/utils/result.h>

#include <QLoggingCategory>

#include <algorithm>
#include <set>
#include <thread>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcPipeWire)

namespace pipewire {

using namespace coreaudio;

namespace {

// A node name made from an application's name: letters, digits, dots and dashes only.
std::string nameFragment(const QString& name)
{
    std::string fragment;
    for (QChar c : name) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            fragment += char(c.toLower().unicode());
        else if (!fragment.empty() && fragment.back() != '-')
            fragment += '-';
    }
    while (!fragment.empty() && fragment.back() == '-')
        fragment.pop_back();
    return fragment.empty() ? std::string("app") : fragment.substr(0, 48);
}

void buildList(std::vector<std::byte>& storage, std::size_t count)
{
    storage.assign(audioBufferListSize(count), std::byte{0});
    auto* list = reinterpret_cast<AudioBufferList*>(storage.data());
    list->mNumberBuffers = UInt32(count);
    for (std::size_t i = 0; i < count; ++i)
        list->mBuffers[i].mNumberChannels = 1;
}

} // namespace

// Process taps.

OSStatus PipeWireAudioHardware::createProcessTap(const CATapDescription& description, AudioObjectID* outTapID)
{
    if (!outTapID)
        return kAudio_ParamError;
    *outTapID = kAudioObjectUnknown;
    auto tap = std::make_unique<TapRecord>();
    tap->description = description;
    if (tap->description.uuid.isNull())
        tap->description.uuid = QUuid::createUuid();
    {
        std::lock_guard lock(d->mutex);
        if (description.processes.empty() || d->tapByUUID(tap->description.uuid))
            return kAudioHardwareIllegalOperationError;
        for (AudioObjectID process : description.processes) {
            if (!d->processByObject(process))
                return kAudioHardwareBadObjectError;
        }
    }
    // A tap of these processes, or of their application, destroyed in this same turn hands its
    // sink over: whatever of the application's it carried stays where it is.
    auto tapsOurs = [&](const TapRecord& other) {
        if (sameApplication(tap->description, other.description))
            return true;
        for (AudioObjectID process : other.description.processes) {
            if (std::find(description.processes.begin(), description.processes.end(), process) !=
                description.processes.end())
                return true;
        }
        return false;
    };

    const QString uuid = tap->description.uuid.toString(QUuid::Id128);
    const std::string sinkName =
        kPrivateSinkPrefix + nameFragment(description.name) + "." + uuid.left(12).toStdString();
    {
        // Nothing to take over: a new sink, which the loop thread asks the daemon for and sends the
        // streams onto once the graph shows its monitor ports (see sinkShown). Nothing here waits
        // for the loop or the daemon, so ten applications tapped in one pass cost this thread
        // nothing of the loop's work meanwhile.
        std::lock_guard lock(d->mutex);
        // The connection's state is the cache's, so it is read here without the loop lock.
        if (d->connectionLost)
            return kAudioHardwareNotRunningError;
        const bool handOver =
            std::any_of(d->retiredTaps.begin(), d->retiredTaps.end(),
                        [&](const auto& retired) { return retired->proxy && tapsOurs(*retired); }) ||
            std::any_of(d->dormantTaps.begin(), d->dormantTaps.end(), [&](const auto& dormant) {
                return dormant->ready && dormant->proxy && tapsOurs(*dormant);
            });
        if (!handOver) {
            tap->sinkName = sinkName;
            tap->id = d->newID();
            *outTapID = tap->id;
            d->askForSink(*tap);
            d->taps[tap->id] = std::move(tap);
            return noErr;
        }
    }

    pw_thread_loop_lock(d->loop);
    if (!d->connected()) {
        pw_thread_loop_unlock(d->loop);
        return kAudioHardwareNotRunningError;
    }
    // A tap of these processes destroyed in this same turn (a route or default change, a new
    // process list) hands its sink over as it is: the streams stay where they are.
    {
        std::lock_guard lock(d->mutex);
        std::vector<TapRecord*> candidates;
        for (auto& retired : d->retiredTaps)
            candidates.push_back(retired.get());
        // A sink made again after a restart of the sound server counts once the graph shows it.
        for (auto& dormant : d->dormantTaps) {
            if (dormant->ready)
                candidates.push_back(dormant.get());
        }
        for (TapRecord* retired : candidates) {
            if (!retired->proxy || !tapsOurs(*retired))
                continue;
            spa_hook_remove(&retired->proxyListener);
            tap->proxy = std::exchange(retired->proxy, nullptr);
            tap->sinkName = retired->sinkName;
            tap->sinkGlobalID = std::exchange(retired->sinkGlobalID, 0);
            tap->ready = true;
            d->listenToSink(*tap);
            // Its streams of these processes (or of their application) are on the sink already;
            // the others go back at the end of the turn, off a sink that is ours from now on.
            for (auto it = retired->streams.begin(); it != retired->streams.end();) {
                const auto node = d->nodes.find(it->first);
                if (node != d->nodes.end() && d->tapTakes(*tap, *node->second)) {
                    tap->streams.insert(*it);
                    it = retired->streams.erase(it);
                } else {
                    ++it;
                }
            }
            break;
        }
    }
    if (!tap->proxy) {
        // The sink to take over went meanwhile (the connection with it): a new one.
        tap->sinkName = sinkName;
        d->makeSink(*tap);
        if (!tap->proxy) {
            pw_thread_loop_unlock(d->loop);
            return kAudioHardwareUnspecifiedError;
        }
    }
    {
        std::lock_guard lock(d->mutex);
        TapRecord& record = *tap;
        tap->id = d->newID();
        *outTapID = tap->id;
        d->taps[tap->id] = std::move(tap);
        if (record.ready)
            d->sendStreamsToSink(record);
    }
    pw_thread_loop_unlock(d->loop);
    return noErr;
}

OSStatus PipeWireAudioHardware::destroyProcessTap(AudioObjectID tapID)
{
    // The sink and its streams stay until this main-thread turn ends: a tap of the same processes
    // created before then takes them over (see settleRetiredTaps).
    std::lock_guard lock(d->mutex);
    auto it = d->taps.find(tapID);
    if (it == d->taps.end())
        return kAudioHardwareBadObjectError;
    // While the sound server is away the application's streams are gone with it, and so the
    // engine lets its tap go; the application coming back is to find its sink again.
    if (d->connectionLost && namesApplication(it->second->description)) {
        d->dormantTaps.push_back(std::move(it->second));
        d->taps.erase(it);
        return noErr;
    }
    d->retiredTaps.push_back(std::move(it->second));
    d->taps.erase(it);
    d->postSettle();
    return noErr;
}

QString PipeWireAudioHardware::privateSinkName(AudioObjectID tapID) const
{
    std::lock_guard lock(d->mutex);
    const auto it = d->taps.find(tapID);
    return it == d->taps.end() ? QString() : QString::fromStdString(it->second->sinkName);
}

std::uint32_t PipeWireAudioHardware::nodeID(AudioObjectID object) const
{
    std::lock_guard lock(d->mutex);
    if (const auto it = d->taps.find(object); it != d->taps.end())
        return it->second->sinkGlobalID;
    const NodeRecord* node = d->nodeByObject(object);
    return node ? node->globalID : 0;
}

AudioObjectID PipeWireAudioHardware::processObjectForNode(std::uint32_t nodeID) const
{
    std::lock_guard lock(d->mutex);
    const auto it = d->nodes.find(nodeID);
    if (it == d->nodes.end() || it->second->kind != NodeKind::Stream)
        return 0;
    const auto process = d->processes.find(it->second->pid);
    return process == d->processes.end() ? 0 : process->second.objectID;
}

// Aggregate devices.

OSStatus PipeWireAudioHardware::createAggregateDevice(const QVariantMap& description,
                                                      AudioObjectID* outDeviceID)
{
    if (!outDeviceID)
        return kAudio_ParamError;
    *outDeviceID = kAudioObjectUnknown;
    auto aggregate = std::make_shared<AggregateRecord>();
    aggregate->owner = d.get();
    aggregate->uid = description.value(kAudioAggregateDeviceUIDKey).toString();
    aggregate->name = description.value(kAudioAggregateDeviceNameKey).toString();
    aggregate->isPrivate = description.value(kAudioAggregateDeviceIsPrivateKey).toBool();
    const auto subDevices = descriptionEntryUIDs(description.value(kAudioAggregateDeviceSubDeviceListKey));
    const auto tapUIDs = descriptionEntryUIDs(description.value(kAudioAggregateDeviceTapListKey));
    if (aggregate->uid.isEmpty() || !subDevices || !tapUIDs)
        return kAudioHardwareIllegalOperationError;
    const QString master = description.value(kAudioAggregateDeviceMainSubDeviceKey).toString();
    {
        std::lock_guard lock(d->mutex);
        if (d->nodeByName(aggregate->uid.toStdString(), NodeKind::Sink))
            return kAudioHardwareIllegalOperationError;
        for (const auto& [id, other] : d->aggregates) {
            if (other->uid == aggregate->uid)
                return kAudioHardwareIllegalOperationError;
        }
        auto isSink = [&](const QString& uid) {
            const NodeRecord* sink = d->nodeByName(uid.toStdString(), NodeKind::Sink);
            return sink && uid.toStdString().rfind(kPrivateSinkPrefix, 0) != 0;
        };
        for (const QString& uid : *subDevices) {
            if (!isSink(uid))
                return kAudioHardwareBadDeviceError;
        }
        if (!master.isEmpty() && !isSink(master))
            return kAudioHardwareBadDeviceError;
        for (const QString& uid : *tapUIDs) {
            const QUuid uuid(uid);
            const TapRecord* tap = uuid.isNull() ? nullptr : d->tapByUUID(uuid);
            if (!tap)
                return kAudioHardwareBadObjectError;
            aggregate->taps.push_back(tap->id);
        }
        const QString mainUID = !master.isEmpty()     ? master
                                : subDevices->empty() ? QString()
                                                      : subDevices->front();
        if (!mainUID.isEmpty())
            aggregate->subDeviceNames.push_back(mainUID.toStdString());
        for (const QString& uid : *subDevices) {
            if (uid != mainUID)
                aggregate->subDeviceNames.push_back(uid.toStdString());
        }
        // One output port per channel of the main sub-device, the left and right carriers first:
        // the IO block writes the left signal to its first buffer and the right to its second.
        if (const NodeRecord* main =
                mainUID.isEmpty() ? nullptr : d->nodeByName(mainUID.toStdString(), NodeKind::Sink)) {
            aggregate->positions = StereoChannelMap::bufferOrder(d->playbackPositions(*main));
            if (aggregate->positions.empty())
                aggregate->positions = {"FL", "FR"};
        }
        aggregate->id = d->newID();
        aggregate->outputStreamID = d->newID();
        aggregate->inputStreamID = d->newID();
        if (d->takeOverRetiredFilter(*aggregate)) {
            *outDeviceID = aggregate->id;
            return noErr;
        }
    }
    aggregate->filterName = kFilterPrefix + aggregate->uid.toLower().toStdString();
    aggregate->tapInputHostTime = std::vector<std::atomic<std::uint64_t>>(aggregate->taps.size());

    // The loop thread makes the filter, and links it as the graph shows its ports: the taps'
    // monitors in, every sub-device out (see relinkAggregates). Nothing here waits for the loop or
    // the daemon, and building the filter (its ports, its node exported to the daemon) costs this
    // thread nothing.
    {
        std::lock_guard lock(d->mutex);
        if (d->connectionLost)
            return kAudioHardwareNotRunningError;
        d->aggregates[aggregate->id] = aggregate;
        d->askForFilter(aggregate);
    }
    *outDeviceID = aggregate->id;
    return noErr;
}

OSStatus PipeWireAudioHardware::destroyAggregateDevice(AudioObjectID deviceID)
{
    // The IO proc stops now; the filter goes at the end of the turn, after the sinks it reads
    // (see retiredAggregates).
    std::lock_guard lock(d->mutex);
    const auto it = d->aggregates.find(deviceID);
    if (it == d->aggregates.end())
        return kAudioHardwareBadDeviceError;
    std::shared_ptr<AggregateRecord> aggregate = it->second;
    d->aggregates.erase(it);
    d->stopAllProcs(*aggregate);
    std::erase_if(d->procs, [&](const auto& entry) { return entry.second->device == deviceID; });
    d->retiredAggregates.push_back(std::move(aggregate));
    d->postSettle();
    d->graphChanged();
    return noErr;
}

// IO procs.

OSStatus PipeWireAudioHardware::createIOProcID(AudioDeviceIOProcID* outProcID, AudioObjectID device,
                                               DispatchQueueRef, AudioDeviceIOBlockRef block)
{
    if (!outProcID)
        return kAudio_ParamError;
    *outProcID = nullptr;
    if (!block)
        return kAudio_ParamError;
    std::lock_guard lock(d->mutex);
    const auto it = d->aggregates.find(device);
    if (it == d->aggregates.end()) {
        // A device of the graph plays through the session manager, never through an IO proc of ours.
        return d->nodeByObject(device) ? kAudioHardwareUnsupportedOperationError
                                       : kAudioHardwareBadDeviceError;
    }
    auto proc = std::make_unique<IOProc>();
    proc->token = d->nextProcToken++;
    proc->device = device;
    proc->block = std::move(block);
    // One buffer per port: two per tap, and one per channel of the main sub-device (the filter
    // and its ports may not be made yet).
    buildList(proc->inputList, 2 * it->second->taps.size());
    buildList(proc->outputList, it->second->positions.size());
    // The id is an opaque handle: a number that is never reused, never dereferenced.
    *outProcID = reinterpret_cast<AudioDeviceIOProcID>(proc->token);
    d->procs[proc->token] = std::move(proc);
    return noErr;
}

OSStatus PipeWireAudioHardware::startDevice(AudioObjectID device, AudioDeviceIOProcID procID)
{
    std::lock_guard lock(d->mutex);
    const auto aggregate = d->aggregates.find(device);
    if (aggregate == d->aggregates.end())
        return kAudioHardwareBadDeviceError;
    const auto it = d->procs.find(reinterpret_cast<std::uintptr_t>(procID));
    if (it == d->procs.end() || it->second->device != device)
        return kAudioHardwareIllegalOperationError;
    IOProc* running = aggregate->second->running.load();
    if (running && running != it->second.get())
        return kAudioHardwareIllegalOperationError; // one IO proc plays per aggregate
    it->second->started = true;
    aggregate->second->running.store(it->second.get());
    return noErr;
}

OSStatus PipeWireAudioHardware::stopDevice(AudioObjectID device, AudioDeviceIOProcID procID)
{
    std::lock_guard lock(d->mutex);
    const auto it = d->procs.find(reinterpret_cast<std::uintptr_t>(procID));
    if (it == d->procs.end() || it->second->device != device)
        return kAudioHardwareIllegalOperationError;
    if (const auto aggregate = d->aggregates.find(device);
        aggregate != d->aggregates.end() && aggregate->second->running.load() == it->second.get())
        d->stopAllProcs(*aggregate->second);
    it->second->started = false;
    return noErr;
}

OSStatus PipeWireAudioHardware::destroyIOProcID(AudioObjectID device, AudioDeviceIOProcID procID)
{
    const OSStatus status = stopDevice(device, procID);
    if (status != noErr)
        return status;
    std::lock_guard lock(d->mutex);
    d->procs.erase(reinterpret_cast<std::uintptr_t>(procID));
    return noErr;
}

void PipeWireAudioHardware::shutdown()
{
    if (!d->loop)
        return;
    pw_thread_loop_lock(d->loop);
    d->handBackLocked();
    std::vector<std::unique_ptr<TapRecord>> taps;
    std::vector<std::shared_ptr<AggregateRecord>> aggregates;
    {
        std::lock_guard lock(d->mutex);
        taps.swap(d->retiredTaps);
        aggregates.swap(d->retiredAggregates);
        for (auto& [id, tap] : d->taps)
            taps.push_back(std::move(tap));
        for (auto& dormant : d->dormantTaps)
            taps.push_back(std::move(dormant));
        for (auto& [id, aggregate] : d->aggregates)
            aggregates.push_back(std::move(aggregate));
        d->taps.clear();
        d->dormantTaps.clear();
        d->aggregates.clear();
    }
    for (auto& [seq, filters] : d->filtersAfterSync)
        aggregates.insert(aggregates.end(), filters.begin(), filters.end());
    d->filtersAfterSync.clear();
    aggregates.insert(aggregates.end(), d->filtersAnswered.begin(), d->filtersAnswered.end());
    d->filtersAnswered.clear();
    d->teardownLocked(std::move(taps), std::move(aggregates), Impl::Teardown::waiting);
    {
        std::lock_guard lock(d->mutex);
        d->procs.clear();
    }
    pw_thread_loop_unlock(d->loop);
}

} // namespace pipewire
