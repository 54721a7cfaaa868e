// SPDX-License-Identifier: GPL-3.0-or-later
// Property answers of the PipeWire backend, byte for byte as the facade promises, read from the
// graph cache, and the delivery of their changes to the listeners.
#include "MainDeviceProperties.h"

#include "platform/coreaudio/PropertyTable.h"

#include <spa/param/props.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pipewire {

using namespace coreaudio;

bool isPrivate(const NodeRecord& node)
{
    // rfind searching from position 0 can only match at the very start, so this tests whether the
    // node name begins with the prefix without scanning the rest of the name.
    return value(node.props, PW_KEY_NODE_NAME).rfind(kPrivateSinkPrefix, 0) == 0;
}

float sliderVolume(const std::vector<float>& channelVolumes)
{
    // The caller must pass a non-empty vector: graphValue checks channelVolumes before calling.
    // The loudest channel sets the slider. For example, gains 0.125 and 0.064 give 0.125, whose
    // cube root is 0.5.
    const float loudest = *std::max_element(channelVolumes.begin(), channelVolumes.end());
    // Negative gains are clamped to zero first, so the result is never negative.
    return std::cbrt(std::max(loudest, 0.0f));
}

namespace {

template <typename T> PropertyValue scalar(T value, bool writable = false)
{
    return PropertyValue::scalar(value, writable);
}

PropertyValue text(const std::string& value)
{
    return PropertyValue::ofText(QString::fromStdString(value));
}

// A fact a process may not give: absent then, rather than empty.
std::optional<PropertyValue> textIfGiven(const std::string& value)
{
    // An empty fact is left out of the answer rather than reported as empty text.
    if (value.empty())
        return std::nullopt;
    return text(value);
}

PropertyValue idList(const std::vector<AudioObjectID>& ids)
{
    return PropertyValue::idList(ids);
}

// A buffer's byte size in a stream configuration assumes a typical quantum, since the real one is
// only known per cycle.
constexpr std::uint32_t kTypicalQuantum = 1024;

std::string lower(std::string text)
{
    // Each char is cast to unsigned char first, because std::tolower is only defined for values an
    // unsigned char can hold, and bytes above 127 would otherwise be negative.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

} // namespace

bool MainDeviceProperties::objectExists(AudioObjectID id) const
{
    // Taps, aggregates and process objects are found by key. Device objects and stream objects
    // need the scans below.
    if (id == kAudioObjectSystemObject || taps.count(id) || aggregates.count(id) || processByObject(id))
        return true;
    // Stream nodes are skipped. The first device node holding this id decides the answer, and a
    // private sink answers false, so its device and stream ids stay hidden just as they are from
    // the device list.
    for (const auto& [globalID, node] : nodes) {
        if (node->kind != NodeKind::Stream &&
            (node->objectID == id || node->outputStreamID == id || node->inputStreamID == id))
            return !isPrivate(*node);
    }
    // An aggregate's own id matched above, so only the ids of its two streams are left to check.
    for (const auto& [aggregateID, aggregate] : aggregates) {
        if (aggregate->outputStreamID == id || aggregate->inputStreamID == id)
            return true;
    }
    return false;
}

namespace {

UInt32 transportOf(const NodeRecord& node, const Properties* device)
{
    // Each key is read from the node first, then from its device when the node lacks it. The
    // result is lowercased, so "USB" and "usb" compare equal.
    auto lookup = [&](const char* key) {
        std::string v = value(node.props, key);
        if (v.empty() && device)
            v = value(*device, key);
        return lower(v);
    };
    const std::string api = lookup(PW_KEY_DEVICE_API);
    const std::string bus = lookup(PW_KEY_DEVICE_BUS);
    const std::string formFactor = lookup(PW_KEY_DEVICE_FORM_FACTOR);
    // Profile name, description and node name are joined with spaces into one string, so a single
    // substring search covers all three.
    const std::string profile = lookup("device.profile.name") + " " + lookup("device.profile.description") +
                                " " + lookup(PW_KEY_NODE_NAME);
    // The order of these checks decides the result. For example, a node on bus "usb" whose name
    // contains "hdmi" reports USB, because the bus is checked first. A node that matches none of
    // the checks reports 0.
    if (api == "bluez5" || bus == "bluetooth")
        return kAudioDeviceTransportTypeBluetooth;
    if (bus == "usb")
        return kAudioDeviceTransportTypeUSB;
    if (lookup(PW_KEY_NODE_VIRTUAL) == "true" || lookup(PW_KEY_FACTORY_NAME) == "support.null-audio-sink")
        return kAudioDeviceTransportTypeVirtual;
    if (profile.find("hdmi") != std::string::npos)
        return kAudioDeviceTransportTypeHDMI;
    if (profile.find("displayport") != std::string::npos)
        return kAudioDeviceTransportTypeDisplayPort;
    if (formFactor == "internal" || (api == "alsa" && bus == "pci"))
        return kAudioDeviceTransportTypeBuiltIn;
    return 0;
}

std::uint32_t channelsOf(const NodeRecord& node, const std::map<std::uint32_t, PortRecord>& ports)
{
    // A missing or non-numeric value parses as 0, which falls through to the next source.
    const long channels = std::strtol(value(node.props, PW_KEY_AUDIO_CHANNELS).c_str(), nullptr, 10);
    if (channels > 0)
        return std::uint32_t(channels);
    const std::string positions = value(node.props, "audio.position");
    // Each word in the position list counts as one channel. For example, "[ FL, FR ]" matches FL
    // and FR, giving 2.
    if (!positions.empty()) {
        static const QRegularExpression word(QStringLiteral("[A-Za-z0-9_]+"));
        std::uint32_t count = 0;
        auto it = word.globalMatch(QString::fromStdString(positions));
        while (it.hasNext()) {
            it.next();
            ++count;
        }
        if (count > 0)
            return count;
    }
    // Ports say it last: the playback ports of a sink, the capture ports of a source.
    std::uint32_t count = 0;
    for (const auto& [id, port] : ports) {
        // Monitor ports never count. A sink counts its input ports (isOutput false) and a source
        // its output ports.
        if (port.nodeID == node.globalID && !port.isMonitor &&
            port.isOutput == (node.kind == NodeKind::Source))
            ++count;
    }
    // Two channels is the answer when no property or port says otherwise.
    return count > 0 ? count : 2;
}

} // namespace

std::optional<PropertyValue> MainDeviceProperties::propertyValue(AudioObjectID id,
                                                                 const AudioObjectPropertyAddress& address)
{
    std::optional<PropertyValue> value = graphValue(id, address);
    const auto pending = pendingWrites.find({id, address.mSelector});
    // A pending write only overlays a property that the graph itself answers. With no graph value,
    // the write is not consulted.
    if (!value || pending == pendingWrites.end())
        return value;
    // Stale entries are erased here, on the read that finds them, once the graph shows the write
    // or its deadline has passed. Until then the read answers the written bytes over the graph's.
    if (pending->second.shown() || std::chrono::steady_clock::now() >= pending->second.until) {
        pendingWrites.erase(pending);
        return value;
    }
    value->bytes = pending->second.bytes;
    return value;
}

std::optional<PropertyValue> MainDeviceProperties::graphValue(AudioObjectID id,
                                                              const AudioObjectPropertyAddress& address)
{
    const auto selector = address.mSelector;
    // Only the main element is answered; any per-channel element reads as absent.
    if (address.mElement != kAudioObjectPropertyElementMain)
        return std::nullopt;

    if (id == kAudioObjectSystemObject) {
        switch (selector) {
        case kAudioHardwarePropertyDevices: {
            // Our own private sinks and private aggregates are plumbing, not devices to list.
            std::vector<AudioObjectID> ids;
            for (const auto& [globalID, node] : nodes) {
                if (node->kind != NodeKind::Stream && !isPrivate(*node))
                    ids.push_back(node->objectID);
            }
            // Device ids come sorted, and aggregate ids follow them in the order the aggregate map
            // iterates, so aggregates are not merged into the sorted run.
            std::sort(ids.begin(), ids.end());
            for (const auto& [aggregateID, aggregate] : aggregates) {
                if (!aggregate->isPrivate)
                    ids.push_back(aggregateID);
            }
            return idList(ids);
        }
        case kAudioHardwarePropertyDefaultOutputDevice:
        case kAudioHardwarePropertyDefaultSystemOutputDevice: {
            const std::optional<std::string> name = defaultSinkName();
            // The default sink is found by name. When there is no default, no sink by that name,
            // or the sink is one of ours, the answer is kAudioObjectUnknown.
            const NodeRecord* sink = name ? nodeByName(*name, NodeKind::Sink) : nullptr;
            return scalar<AudioObjectID>(sink && !isPrivate(*sink) ? sink->objectID : kAudioObjectUnknown,
                                         true);
        }
        case kAudioHardwarePropertyProcessObjectList: {
            std::vector<AudioObjectID> ids;
            for (const auto& [pid, process] : processes)
                ids.push_back(process.objectID);
            // Process object ids are sorted, so the list's bytes do not depend on the process
            // map's order.
            std::sort(ids.begin(), ids.end());
            return idList(ids);
        }
        }
        return std::nullopt;
    }

    if (const ProcessRecord* process = processByObject(id)) {
        switch (selector) {
        case kAudioProcessPropertyPID:
            return scalar<SInt32>(process->pid);
        case kAudioProcessPropertyBundleID:
            // Present and empty for a process that gives no id, as for one without a bundle.
            return text(factsOf(*process).applicationID);
        case kAudioProcessPropertyIsRunningOutput:
            return scalar<UInt32>(processRunsOutput(process->pid) ? 1 : 0);
        case kAudioProcessPropertyExecutableName:
            return textIfGiven(factsOf(*process).executableName);
        case kAudioProcessPropertySandboxAppID:
            return textIfGiven(factsOf(*process).sandboxAppID);
        case kAudioObjectPropertyName:
            return textIfGiven(factsOf(*process).applicationName);
        }
        return std::nullopt;
    }

    // Stream nodes and private sinks fall through, so their ids reach the lookups further down.
    if (NodeRecord* node = nodeByObject(id); node && node->kind != NodeKind::Stream && !isPrivate(*node)) {
        const bool isSink = node->kind == NodeKind::Sink;
        const std::uint32_t channels[] = {channelsOf(*node, ports)};
        std::optional<QString> name;
        // The first non-empty of description, nick and name wins. When all three are empty, the
        // name stays absent.
        for (const char* key : {PW_KEY_NODE_DESCRIPTION, PW_KEY_NODE_NICK, PW_KEY_NODE_NAME}) {
            if (!name && !value(node->props, key).empty())
                name = QString::fromStdString(value(node->props, key));
        }
        std::vector<AudioValueRange> ranges;
        // Each allowed rate becomes a range whose minimum and maximum are equal.
        for (double rate : allowedRates())
            ranges.push_back({rate, rate});
        // A sink plays: its one buffer and its one stream are outputs; a source's are inputs.
        const std::span<const std::uint32_t> buffers = channels;
        const std::span<const AudioObjectID> outputStream(&node->outputStreamID, 1);
        const std::span<const AudioObjectID> inputStream(&node->inputStreamID, 1);
        std::optional<Float32> volume;
        // Only a sink with known channel volumes reports a volume. A source reports neither volume
        // nor mute.
        if (isSink && !node->channelVolumes.empty())
            volume = sliderVolume(node->channelVolumes);
        return PropertyTable::device(
            {.uid = QString::fromStdString(value(node->props, PW_KEY_NODE_NAME)),
             .name = name,
             .transportType = transportOf(*node, deviceOf(*node)),
             .nominalSampleRate = graphRate(),
             .availableSampleRates = ranges,
             .alive = node->state != PW_NODE_STATE_ERROR,
             .outputBuffers = isSink ? buffers : std::span<const std::uint32_t>(),
             .inputBuffers = isSink ? std::span<const std::uint32_t>() : buffers,
             .bufferFrames = kTypicalQuantum,
             .outputStreams = isSink ? outputStream : std::span<const AudioObjectID>(),
             .inputStreams = isSink ? std::span<const AudioObjectID>() : inputStream,
             .volume = volume,
             .mute = isSink ? node->mute : std::nullopt,
             .formatChannels = channels[0]},
            address);
    }

    if (auto it = aggregates.find(id); it != aggregates.end()) {
        const AggregateRecord& a = *it->second;
        // What the IO block is handed: one mono buffer per port.
        const std::vector<std::uint32_t> outputPorts(a.positions.size(), 1);
        const std::vector<std::uint32_t> inputPorts(2 * a.taps.size(), 1);
        return PropertyTable::device({.uid = a.uid,
                                      .name = a.name,
                                      .transportType = kAudioDeviceTransportTypeAggregate,
                                      .nominalSampleRate = graphRate(),
                                      .fixedSampleRate = true,
                                      .alive = aggregateAlive(a),
                                      .outputBuffers = outputPorts,
                                      .inputBuffers = inputPorts,
                                      .bufferFrames = kTypicalQuantum,
                                      .outputStreams = std::span(&a.outputStreamID, 1),
                                      .inputStreams = std::span(&a.inputStreamID, 1),
                                      .formatChannels = std::uint32_t(a.positions.size())},
                                     address);
    }

    // A tap answers through its own table, keyed by selector only.
    if (auto it = taps.find(id); it != taps.end())
        return PropertyTable::tap({.sampleRate = graphRate(),
                                   .uuid = it->second->description.uuid,
                                   .inputFlowing = tapInputFlows(id)},
                                  selector);

    // Streams of devices and aggregates: their format only.
    for (const auto& [globalID, node] : nodes) {
        // A device's stream reports the device's channel count. Private sinks are skipped so their
        // stream ids stay unknown.
        if (node->kind != NodeKind::Stream && !isPrivate(*node) &&
            (node->outputStreamID == id || node->inputStreamID == id))
            return PropertyTable::stream({.sampleRate = graphRate(), .channels = channelsOf(*node, ports)},
                                         selector);
    }
    for (const auto& [aggregateID, aggregate] : aggregates) {
        if (aggregate->outputStreamID == id)
            return PropertyTable::stream(
                {.sampleRate = graphRate(), .channels = std::uint32_t(aggregate->positions.size())},
                selector);
        // The input stream carries every tap's channels, two per tap, matching the input buffers
        // above.
        if (aggregate->inputStreamID == id)
            return PropertyTable::stream({.sampleRate = graphRate(),
                                          .channels = std::uint32_t(2 * aggregate->taps.size()),
                                          .carriesTaps = true},
                                         selector);
    }
    return std::nullopt;
}

// Their listeners.

void MainDeviceProperties::deliverNotifications()
{
    notificationPending.store(false);
    std::vector<std::pair<AudioObjectID, AudioObjectPropertySelector>> changed;
    {
        std::lock_guard lock(mutex);
        // The diff covers three cases: keys that are new, keys whose bytes changed, and, in the
        // second loop, keys that vanished. For example, a removed device's alive key is missing
        // from the new snapshot and so counts as changed.
        auto now = observe();
        for (const auto& [key, value] : now) {
            const auto it = observed.find(key);
            if (it == observed.end() || it->second != value)
                changed.push_back(key);
        }
        for (const auto& [key, value] : observed) {
            if (!now.count(key))
                changed.push_back(key);
        }
        // The new snapshot replaces the old one even when no listener waits on it, so the next
        // delivery compares against what the graph showed now.
        observed = std::move(now);
    }
    if (changed.empty())
        return;
    std::vector<ListenerEntry> due;
    {
        // Matching happens under listenerMutex only, after `mutex` is released, as the header
        // requires. The break keeps an entry from being queued twice when several of its keys
        // changed.
        std::lock_guard lock(listenerMutex);
        for (const ListenerEntry& entry : listeners) {
            for (const auto& [object, selector] : changed) {
                if (entry.object == object && entry.address.mSelector == selector) {
                    due.push_back(entry);
                    break;
                }
            }
        }
    }
    for (const ListenerEntry& entry : due) {
        // A block removed by an earlier one in this delivery hears nothing more.
        bool registered = false;
        {
            // The lock is taken again for each block and released before the block runs. A block
            // may therefore remove listeners, and this check, matching block, object and address,
            // skips any entry removed that way.
            std::lock_guard lock(listenerMutex);
            for (const ListenerEntry& e : listeners)
                registered = registered || (e.block == entry.block && e.object == entry.object &&
                                            e.address == entry.address);
        }
        if (registered)
            (*entry.block)(1, &entry.address);
    }
}

std::map<std::pair<AudioObjectID, AudioObjectPropertySelector>, QByteArray> MainDeviceProperties::observe()
{
    std::map<std::pair<AudioObjectID, AudioObjectPropertySelector>, QByteArray> values;
    auto record = [&](AudioObjectID object, AudioObjectPropertySelector selector,
                      AudioObjectPropertyScope scope) {
        // propertyValue is used rather than graphValue, so a pending write counts as the current
        // value. Private nodes and absent properties leave no key.
        if (const auto value = propertyValue(object, {selector, scope, kAudioObjectPropertyElementMain}))
            values[{object, selector}] = value->text ? value->text->toUtf8() : value->bytes;
    };
    for (auto selector :
         {kAudioHardwarePropertyDevices, kAudioHardwarePropertyDefaultOutputDevice,
          kAudioHardwarePropertyDefaultSystemOutputDevice, kAudioHardwarePropertyProcessObjectList})
        record(kAudioObjectSystemObject, selector, kAudioObjectPropertyScopeGlobal);
    for (const auto& [pid, process] : processes)
        record(process.objectID, kAudioProcessPropertyIsRunningOutput, kAudioObjectPropertyScopeGlobal);
    for (const auto& [id, node] : nodes) {
        // Stream nodes have no listened-to device properties; their format follows their device.
        if (node->kind == NodeKind::Stream)
            continue;
        for (auto selector : {kAudioDevicePropertyDeviceIsAlive, kAudioDevicePropertyNominalSampleRate,
                              kAudioObjectPropertyName})
            record(node->objectID, selector, kAudioObjectPropertyScopeGlobal);
        // Volume and mute are asked for in output scope. Sources get no volume or mute answer and
        // so add no keys.
        for (auto selector :
             {kAudioHardwareServiceDeviceProperty_VirtualMainVolume, kAudioDevicePropertyMute})
            record(node->objectID, selector, kAudioObjectPropertyScopeOutput);
    }
    for (const auto& [id, aggregate] : aggregates)
        values[{id, kAudioDevicePropertyDeviceIsAlive}] =
            QByteArray(1, aggregateAlive(*aggregate) ? '\1' : '\0');
    return values;
}

} // namespace pipewire
