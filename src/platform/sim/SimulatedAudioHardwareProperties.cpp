// SPDX-License-Identifier: GPL-3.0-or-later
// Property answers, writes and listeners of the simulated audio system, byte for byte as the
// platform gives them.
#include "SimulatedAudioHardware_p.h"

#include "platform/coreaudio/PropertyTable.h"

#include "platform/system/MainQueue.h"

#include <cstring>

namespace sim {

using namespace coreaudio;

namespace {

// Short forms of the PropertyValue factories used by the answers below. A scalar is read-only
// unless writable is passed.
template <typename T> PropertyValue scalar(T value, bool writable = false)
{
    return PropertyValue::scalar(value, writable);
}

PropertyValue text(const QString& value)
{
    return PropertyValue::ofText(value);
}

PropertyValue idList(const std::vector<AudioObjectID>& ids)
{
    return PropertyValue::idList(ids);
}

// With no listed ranges only the nominal rate is offered. Otherwise any rate inside an inclusive
// range is offered. Example: ranges {44100..44100, 48000..96000} accept 88200 and refuse 32000.
bool offersRate(const DeviceSpec& spec, double rate)
{
    if (spec.sampleRates.empty())
        return rate == spec.sampleRate;
    for (const AudioValueRange& range : spec.sampleRates) {
        if (rate >= range.mMinimum && rate <= range.mMaximum)
            return true;
    }
    return false;
}

} // namespace

// Linear search whose address match covers selector, scope and element. The first matching entry
// wins.
const PropertyOverride*
SimulatedAudioHardware::Impl::findOverride(AudioObjectID id, const AudioObjectPropertyAddress& address) const
{
    for (const PropertyOverride& o : overrides) {
        if (o.object == id && o.address == address)
            return &o;
    }
    return nullptr;
}

// Only element Main is answered. Object kinds are tried in a fixed order: system, device,
// aggregate, stream, process, tap. The first kind that holds the id answers alone, so a missing
// property there is not looked for elsewhere.
std::optional<PropertyValue>
SimulatedAudioHardware::Impl::propertyValue(AudioObjectID id, const AudioObjectPropertyAddress& address)
{
    if (address.mElement != kAudioObjectPropertyElementMain)
        return std::nullopt;
    if (id == kAudioObjectSystemObject)
        return systemPropertyValue(address.mSelector);
    if (SimDevice* dev = device(id))
        return devicePropertyValue(*dev, address);
    if (auto it = aggregates.find(id); it != aggregates.end())
        return aggregatePropertyValue(it->second, address);
    if (auto it = streams.find(id); it != streams.end())
        return streamPropertyValue(it->second, address.mSelector);
    if (auto it = processes.find(id); it != processes.end())
        return processPropertyValue(it->second, address.mSelector);
    if (auto it = taps.find(id); it != taps.end())
        return tapPropertyValue(it->second, address.mSelector);
    return std::nullopt;
}

std::optional<PropertyValue>
SimulatedAudioHardware::Impl::systemPropertyValue(AudioObjectPropertySelector selector)
{
    switch (selector) {
    // Present devices come first, then public aggregates, each group in ascending id order. An
    // unplugged device drops out but keeps its id.
    case kAudioHardwarePropertyDevices: {
        // Private aggregates are the creating program's plumbing, not devices to list.
        std::vector<AudioObjectID> ids;
        for (const auto& [deviceID, dev] : devices) {
            if (dev.spec.present)
                ids.push_back(deviceID);
        }
        for (const auto& [aggregateID, aggregate] : aggregates) {
            if (!aggregate.isPrivate)
                ids.push_back(aggregateID);
        }
        return idList(ids);
    }
    case kAudioHardwarePropertyDefaultOutputDevice:
    case kAudioHardwarePropertyDefaultSystemOutputDevice: {
        const auto& uid =
            selector == kAudioHardwarePropertyDefaultOutputDevice ? defaultOutput : defaultSystemOutput;
        // A default that is unset, or names a UID no device has, answers kAudioObjectUnknown
        // rather than failing.
        const SimDevice* dev = uid ? deviceByUID(*uid) : nullptr;
        return scalar<AudioObjectID>(dev ? dev->id : kAudioObjectUnknown, true);
    }
    // Every process is listed, running or not.
    case kAudioHardwarePropertyProcessObjectList: {
        std::vector<AudioObjectID> ids;
        for (const auto& [processID, process] : processes)
            ids.push_back(processID);
        return idList(ids);
    }
    }
    return std::nullopt;
}

std::optional<PropertyValue>
SimulatedAudioHardware::Impl::devicePropertyValue(const SimDevice& dev,
                                                  const AudioObjectPropertyAddress& address)
{
    const DeviceSpec& s = dev.spec;
    // The span passed below points at this local, which lives for the whole PropertyTable call. A
    // device without rate ranges thus advertises its nominal rate as one single-point range.
    const AudioValueRange nominal{s.sampleRate, s.sampleRate};
    return PropertyTable::device(
        {.uid = s.uid,
         .name = s.name,
         .transportType = s.transport,
         .nominalSampleRate = s.sampleRate,
         .availableSampleRates = s.sampleRates.empty() ? std::span(&nominal, 1) : std::span(s.sampleRates),
         .outputBuffers = s.output,
         .inputBuffers = s.input,
         .bufferFrames = kCycleFrames,
         .outputStreams = dev.outputStreams,
         .inputStreams = dev.inputStreams,
         .volume = s.volume,
         .mute = s.mute,
         .formatChannels = s.output.empty() ? sum(s.input) : dev.outputChannels},
        address);
}

std::optional<PropertyValue>
SimulatedAudioHardware::Impl::aggregatePropertyValue(const SimAggregate& a,
                                                     const AudioObjectPropertyAddress& address)
{
    // One stereo input buffer per tap, matching the tap streams made at creation.
    const std::vector<std::uint32_t> tapBuffers(a.tapUUIDs.size(), 2);
    return PropertyTable::device({.uid = a.uid,
                                  .name = a.name,
                                  .transportType = kAudioDeviceTransportTypeAggregate,
                                  .nominalSampleRate = aggregateRate(a),
                                  .fixedSampleRate = true,
                                  .outputBuffers = a.outputLayout,
                                  .inputBuffers = tapBuffers,
                                  .bufferFrames = kCycleFrames,
                                  .outputStreams = a.outputStreams,
                                  .inputStreams = a.inputStreams,
                                  .formatChannels = sum(a.outputLayout)},
                                 address);
}

// The rate comes from the owning device or aggregate. A stream whose owner is gone answers
// nothing.
std::optional<PropertyValue>
SimulatedAudioHardware::Impl::streamPropertyValue(const SimStream& stream,
                                                  AudioObjectPropertySelector selector)
{
    double rate = 48000;
    if (const SimDevice* dev = device(stream.owner))
        rate = dev->spec.sampleRate;
    else if (auto agg = aggregates.find(stream.owner); agg != aggregates.end())
        rate = aggregateRate(agg->second);
    else
        return std::nullopt;
    return PropertyTable::stream(
        {.sampleRate = rate, .channels = stream.channels, .carriesTaps = stream.isTapStream}, selector);
}

std::optional<PropertyValue>
SimulatedAudioHardware::Impl::processPropertyValue(const SimProcess& p, AudioObjectPropertySelector selector)
{
    switch (selector) {
    case kAudioProcessPropertyPID:
        return scalar<SInt32>(p.spec.pid);
    case kAudioProcessPropertyBundleID:
        // A process without a bundle ID answers an empty string rather than no property.
        return text(p.spec.bundleID.value_or(QString()));
    case kAudioProcessPropertyIsRunningOutput:
        // Running output is 1 only while the process runs and its generator is audible. A running
        // but silent process reads 0.
        return scalar<UInt32>(p.spec.running && p.generator.isAudible() ? 1 : 0);
    case kAudioProcessPropertyExecutableName: {
        // None when the scenario names no executable. A simulated process runs in no sandbox and
        // names no audio of its own.
        const QString name = executableName(p.spec);
        if (name.isEmpty())
            return std::nullopt;
        return text(name);
    }
    }
    return std::nullopt;
}

// inputFlowing reads false while capture is denied.
std::optional<PropertyValue>
SimulatedAudioHardware::Impl::tapPropertyValue(const SimTap& tap, AudioObjectPropertySelector selector)
{
    // Denied capture hands the tap nothing from its processes; the silence it reads is ours.
    return PropertyTable::tap(
        {.sampleRate = tapRate(tap), .uuid = tap.description.uuid, .inputFlowing = !captureDenied}, selector);
}

// An override decides alone, and a removed one reports the property absent. Otherwise the model's
// answer decides.
bool SimulatedAudioHardware::hasProperty(AudioObjectID object, const AudioObjectPropertyAddress& address)
{
    std::lock_guard lock(d->mutex);
    if (const PropertyOverride* o = d->findOverride(object, address))
        return !o->removed;
    return d->propertyValue(object, address).has_value();
}

OSStatus SimulatedAudioHardware::getPropertyDataSize(AudioObjectID object,
                                                     const AudioObjectPropertyAddress& address,
                                                     UInt32* outSize)
{
    if (!outSize)
        return kAudio_ParamError;
    std::lock_guard lock(d->mutex);
    if (const PropertyOverride* o = d->findOverride(object, address)) {
        if (o->removed)
            return kAudioHardwareUnknownPropertyError;
        *outSize = UInt32(o->bytes.size());
        return noErr;
    }
    // Object existence is checked before the property, so an unknown object answers bad object,
    // never unknown property.
    if (!d->objectExists(object))
        return kAudioHardwareBadObjectError;
    const std::optional<PropertyValue> value = d->propertyValue(object, address);
    if (!value)
        return kAudioHardwareUnknownPropertyError;
    *outSize = value->announcedSize();
    return noErr;
}

// An override copies at most the caller's capacity and answers its own status. Example: capacity 2
// against 4 override bytes copies 2 and sets ioSize to 2.
OSStatus SimulatedAudioHardware::getPropertyData(AudioObjectID object,
                                                 const AudioObjectPropertyAddress& address, UInt32* ioSize,
                                                 void* outData)
{
    if (!ioSize || !outData)
        return kAudio_ParamError;
    std::lock_guard lock(d->mutex);
    if (const PropertyOverride* o = d->findOverride(object, address)) {
        if (o->removed)
            return kAudioHardwareUnknownPropertyError;
        const UInt32 count = std::min(*ioSize, UInt32(o->bytes.size()));
        std::memcpy(outData, o->bytes.constData(), count);
        *ioSize = count;
        return o->status;
    }
    if (!d->objectExists(object))
        return kAudioHardwareBadObjectError;
    std::optional<PropertyValue> value = d->propertyValue(object, address);
    if (!value)
        return kAudioHardwareUnknownPropertyError;

    // Each read of an aggregate's liveness counts one poll, and neither size queries nor
    // overridden reads count. Example: with aggregateAliveAfterPolls 2, reads one and two answer 0
    // and read three answers 1. aggregatesNeverAlive keeps every read at 0.
    if (address.mSelector == kAudioDevicePropertyDeviceIsAlive) {
        if (auto it = d->aggregates.find(object); it != d->aggregates.end()) {
            const int poll = ++it->second.livenessPolls;
            const bool alive = !d->aggregatesNeverAlive && poll > d->aggregateAliveAfterPolls;
            value = scalar<UInt32>(alive ? 1 : 0);
        }
    }

    return value->copyTo(ioSize, outData);
}

// Checks run in order: fault, null data, removed override, object, known property, writable, exact
// size. An override with bytes does not block a write, which goes to the model. Listeners hear
// only selectors recorded in changed, after the lock is released.
OSStatus SimulatedAudioHardware::setPropertyData(AudioObjectID object,
                                                 const AudioObjectPropertyAddress& address, UInt32 size,
                                                 const void* data)
{
    AudioObjectPropertySelector changed = 0;
    {
        std::lock_guard lock(d->mutex);
        if (auto status = d->fault(Call::SetPropertyData))
            return *status;
        if (!data)
            return kAudio_ParamError;
        if (const PropertyOverride* o = d->findOverride(object, address); o && o->removed)
            return kAudioHardwareUnknownPropertyError;
        if (!d->objectExists(object))
            return kAudioHardwareBadObjectError;
        const std::optional<PropertyValue> value = d->propertyValue(object, address);
        if (!value)
            return kAudioHardwareUnknownPropertyError;
        if (!value->writable)
            return kAudioHardwareIllegalOperationError;
        if (size != UInt32(value->bytes.size()))
            return kAudioHardwareBadPropertySizeError;

        const auto selector = address.mSelector;
        // The new default must be a known device with output channels. Writing the current default
        // changes nothing and notifies nobody.
        if (object == kAudioObjectSystemObject) {
            AudioObjectID target = 0;
            std::memcpy(&target, data, sizeof(target));
            const SimDevice* dev = d->device(target);
            if (!dev || dev->outputChannels == 0)
                return kAudioHardwareIllegalOperationError;
            auto& slot = selector == kAudioHardwarePropertyDefaultOutputDevice ? d->defaultOutput
                                                                               : d->defaultSystemOutput;
            if (slot != dev->spec.uid) {
                slot = dev->spec.uid;
                changed = selector;
            }
        } else if (SimDevice* dev = d->device(object)) {
            // The rate must be offered. A new rate reformats the device and notifies listeners,
            // while writing the current rate does neither.
            if (selector == kAudioDevicePropertyNominalSampleRate) {
                Float64 rate = 0;
                std::memcpy(&rate, data, sizeof(rate));
                if (!offersRate(dev->spec, rate))
                    return kAudioHardwareIllegalOperationError;
                if (rate != dev->spec.sampleRate) {
                    dev->spec.sampleRate = rate;
                    d->formatDevice(*dev);
                    changed = selector;
                }
            } else if (selector == kAudioHardwareServiceDeviceProperty_VirtualMainVolume) {
                Float32 volume = 0;
                std::memcpy(&volume, data, sizeof(volume));
                // Clamped, so 1.5 is stored as 1.0. Volume and mute notify on every write, even
                // when the value is unchanged.
                dev->spec.volume = std::clamp(volume, 0.0f, 1.0f);
                changed = selector;
            } else if (selector == kAudioDevicePropertyMute) {
                UInt32 mute = 0;
                std::memcpy(&mute, data, sizeof(mute));
                dev->spec.mute = mute != 0;
                changed = selector;
            }
        }
    }
    if (changed != 0)
        d->notify(object, changed, address.mScope);
    return noErr;
}

// The queue is ignored because notifications always go through MainQueue. The object must exist
// when the listener is added. The same block may be added twice, and then it is stored and
// notified twice.
OSStatus SimulatedAudioHardware::addPropertyListener(AudioObjectID object,
                                                     const AudioObjectPropertyAddress& address,
                                                     DispatchQueueRef,
                                                     AudioObjectPropertyListenerBlockRef block)
{
    if (!block)
        return kAudio_ParamError;
    {
        std::lock_guard lock(d->mutex);
        if (!d->objectExists(object))
            return kAudioHardwareBadObjectError;
    }
    std::lock_guard lock(d->listeners->mutex);
    d->listeners->entries.push_back({object, address, std::move(block)});
    return noErr;
}

// Removes only the first matching entry and does not check the object. A listener on a vanished
// object can still be removed.
OSStatus SimulatedAudioHardware::removePropertyListener(AudioObjectID object,
                                                        const AudioObjectPropertyAddress& address,
                                                        DispatchQueueRef,
                                                        AudioObjectPropertyListenerBlockRef block)
{
    std::lock_guard lock(d->listeners->mutex);
    auto& entries = d->listeners->entries;
    auto it = std::find_if(entries.begin(), entries.end(), [&](const ListenerEntry& e) {
        return e.object == object && e.address == address && e.block == block;
    });
    if (it == entries.end())
        return kAudioHardwareIllegalOperationError;
    entries.erase(it);
    return noErr;
}

// The address is built with element Main and the given scope, so only listeners registered with
// exactly that address hear it. Matching blocks are copied under the listener lock and each is
// posted on its own.
void SimulatedAudioHardware::Impl::notify(AudioObjectID object, AudioObjectPropertySelector selector,
                                          AudioObjectPropertyScope scope)
{
    const AudioObjectPropertyAddress address{selector, scope, kAudioObjectPropertyElementMain};
    std::vector<AudioObjectPropertyListenerBlockRef> blocks;
    {
        std::lock_guard lock(listeners->mutex);
        for (const ListenerEntry& e : listeners->entries) {
            if (e.object == object && e.address == address)
                blocks.push_back(e.block);
        }
    }
    for (auto& block : blocks) {
        MainQueue::post([table = std::weak_ptr<ListenerTable>(listeners), object, address, block] {
            // A listener removed after the change was posted hears nothing more.
            const std::shared_ptr<ListenerTable> live = table.lock();
            if (!live)
                return;
            bool registered = false;
            {
                std::lock_guard lock(live->mutex);
                for (const ListenerEntry& e : live->entries)
                    registered =
                        registered || (e.object == object && e.address == address && e.block == block);
            }
            // The block receives one address, the one copied into this task.
            if (registered)
                (*block)(1, &address);
        });
    }
}

} // namespace sim
