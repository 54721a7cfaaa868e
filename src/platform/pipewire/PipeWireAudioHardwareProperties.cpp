// SPDX-License-Identifier: GPL-3.0-or-later
// Property answers and writes of the PipeWire backend, byte for byte as the facade promises,
// read from the graph cache; writes go to the daemon and wait (bounded) until the graph shows
// them, so a read right after a write sees the new value.
#include "PipeWireAudioHardware_p.h"

#include <spa/param/props.h>
#include <spa/pod/builder.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pipewire {

using namespace coreaudio;

namespace {

template <typename T> PropertyValue scalar(T value, bool writable = false)
{
    return PropertyValue::scalar(value, writable);
}

PropertyValue text(const std::string& value)
{
    return PropertyValue::ofText(QString::fromStdString(value));
}

PropertyValue idList(const std::vector<AudioObjectID>& ids)
{
    return PropertyValue::idList(ids);
}

// A buffer list of `count` buffers of `channels` channels each; the byte sizes are those of a
// typical quantum, since the real one is only known per cycle.
PropertyValue bufferList(std::size_t count, std::uint32_t channels)
{
    constexpr std::uint32_t typicalQuantum = 1024;
    PropertyValue v;
    v.bytes = QByteArray(qsizetype(audioBufferListSize(count)), '\0');
    auto* list = reinterpret_cast<AudioBufferList*>(v.bytes.data());
    list->mNumberBuffers = UInt32(count);
    for (std::size_t i = 0; i < count; ++i) {
        AudioBuffer buffer;
        buffer.mNumberChannels = channels;
        buffer.mDataByteSize = channels * typicalQuantum * sizeof(float);
        std::memcpy(v.bytes.data() + offsetof(AudioBufferList, mBuffers) + i * sizeof(AudioBuffer), &buffer,
                    sizeof(buffer));
    }
    return v;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool isPrivate(const NodeRecord& node)
{
    return value(node.props, PW_KEY_NODE_NAME).rfind(kPrivateSinkPrefix, 0) == 0;
}

bool isDirectional(AudioObjectPropertyScope scope)
{
    return scope == kAudioObjectPropertyScopeOutput || scope == kAudioObjectPropertyScopeInput;
}

// The user-facing volume of the desktop's own sliders: the cube root of the linear gain.
float sliderVolume(const std::vector<float>& channelVolumes)
{
    const float loudest = *std::max_element(channelVolumes.begin(), channelVolumes.end());
    return std::cbrt(std::max(loudest, 0.0f));
}

QString uuidText(const QUuid& uuid)
{
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

bool PipeWireAudioHardware::Impl::objectExists(AudioObjectID id) const
{
    if (id == kAudioObjectSystemObject || taps.count(id) || aggregates.count(id) || processByObject(id))
        return true;
    for (const auto& [globalID, node] : nodes) {
        if (node->kind != NodeKind::Stream &&
            (node->objectID == id || node->outputStreamID == id || node->inputStreamID == id))
            return !isPrivate(*node);
    }
    for (const auto& [aggregateID, aggregate] : aggregates) {
        if (aggregate->outputStreamID == id || aggregate->inputStreamID == id)
            return true;
    }
    return false;
}

std::optional<QString> PipeWireAudioHardware::Impl::bundleIDOf(const ProcessRecord& process) const
{
    const Properties* client = &process.client;
    for (const Properties* props : {&process.stream, client}) {
        if (props && !value(*props, PW_KEY_APP_ID).empty())
            return QString::fromStdString(value(*props, PW_KEY_APP_ID));
    }
    if (client && !value(*client, "pipewire.access.portal.app_id").empty())
        return QString::fromStdString(value(*client, "pipewire.access.portal.app_id"));
    std::string binary = value(process.stream, PW_KEY_APP_PROCESS_BINARY);
    if (binary.empty() && client)
        binary = value(*client, PW_KEY_APP_PROCESS_BINARY);
    if (binary.empty())
        return std::nullopt;
    // The sound server's own helpers and the speech service have no desktop entry; they get the
    // identifiers the application list hides.
    static const std::pair<const char*, const char*> services[] = {
        {"pipewire", "org.pipewire.PipeWire"},
        {"pipewire-pulse", "org.pipewire.PipeWire"},
        {"wireplumber", "org.freedesktop.WirePlumber"},
        {"speech-dispatcher", "speech-dispatcher"},
    };
    for (const auto& [name, id] : services) {
        if (binary == name)
            return QString::fromLatin1(id);
    }
    if (binary.rfind("sd_", 0) == 0) // speech-dispatcher's output modules
        return QStringLiteral("speech-dispatcher");
    if (options.desktopIdForBinary)
        return options.desktopIdForBinary(QString::fromStdString(binary));
    return std::nullopt;
}

namespace {

UInt32 transportOf(const NodeRecord& node, const Properties* device)
{
    auto lookup = [&](const char* key) {
        std::string v = value(node.props, key);
        if (v.empty() && device)
            v = value(*device, key);
        return lower(v);
    };
    const std::string api = lookup(PW_KEY_DEVICE_API);
    const std::string bus = lookup(PW_KEY_DEVICE_BUS);
    const std::string formFactor = lookup(PW_KEY_DEVICE_FORM_FACTOR);
    const std::string profile = lookup("device.profile.name") + " " + lookup("device.profile.description") +
                                " " + lookup(PW_KEY_NODE_NAME);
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
    const long channels = std::strtol(value(node.props, PW_KEY_AUDIO_CHANNELS).c_str(), nullptr, 10);
    if (channels > 0)
        return std::uint32_t(channels);
    const std::string positions = value(node.props, "audio.position");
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
        if (port.nodeID == node.globalID && !port.isMonitor &&
            port.isOutput == (node.kind == NodeKind::Source))
            ++count;
    }
    return count > 0 ? count : 2;
}

} // namespace

std::optional<PropertyValue>
PipeWireAudioHardware::Impl::propertyValue(AudioObjectID id, const AudioObjectPropertyAddress& address)
{
    std::optional<PropertyValue> value = graphValue(id, address);
    const auto pending = pendingWrites.find({id, address.mSelector});
    if (!value || pending == pendingWrites.end())
        return value;
    if (pending->second.shown() || std::chrono::steady_clock::now() >= pending->second.until) {
        pendingWrites.erase(pending);
        return value;
    }
    value->bytes = pending->second.bytes;
    return value;
}

std::optional<PropertyValue>
PipeWireAudioHardware::Impl::graphValue(AudioObjectID id, const AudioObjectPropertyAddress& address)
{
    const auto selector = address.mSelector;
    const auto scope = address.mScope;
    const bool output = scope == kAudioObjectPropertyScopeOutput;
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
            const NodeRecord* sink = name ? nodeByName(*name, NodeKind::Sink) : nullptr;
            return scalar<AudioObjectID>(sink && !isPrivate(*sink) ? sink->objectID : kAudioObjectUnknown,
                                         true);
        }
        case kAudioHardwarePropertyProcessObjectList: {
            std::vector<AudioObjectID> ids;
            for (const auto& [pid, process] : processes)
                ids.push_back(process.objectID);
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
            return PropertyValue{{}, bundleIDOf(*process).value_or(QString()), 0, false};
        case kAudioProcessPropertyIsRunningOutput:
            return scalar<UInt32>(processRunsOutput(process->pid) ? 1 : 0);
        case kAudioObjectPropertyName:
            // The name the application gives its streams, for one without a desktop entry.
            for (const Properties* props : {&process->stream, &process->client}) {
                if (!value(*props, PW_KEY_APP_NAME).empty())
                    return text(value(*props, PW_KEY_APP_NAME));
            }
            return std::nullopt;
        }
        return std::nullopt;
    }

    if (NodeRecord* node = nodeByObject(id); node && node->kind != NodeKind::Stream && !isPrivate(*node)) {
        const bool isSink = node->kind == NodeKind::Sink;
        const std::uint32_t channels = channelsOf(*node, ports);
        switch (selector) {
        case kAudioDevicePropertyDeviceUID:
            return text(value(node->props, PW_KEY_NODE_NAME));
        case kAudioObjectPropertyName:
            for (const char* key : {PW_KEY_NODE_DESCRIPTION, PW_KEY_NODE_NICK, PW_KEY_NODE_NAME}) {
                if (!value(node->props, key).empty())
                    return text(value(node->props, key));
            }
            return std::nullopt;
        case kAudioDevicePropertyTransportType:
            return scalar<UInt32>(transportOf(*node, deviceOf(*node)));
        case kAudioDevicePropertyNominalSampleRate:
            return scalar<Float64>(graphRate(), true);
        case kAudioDevicePropertyAvailableNominalSampleRates: {
            std::vector<AudioValueRange> ranges;
            for (double rate : allowedRates())
                ranges.push_back({rate, rate});
            PropertyValue v;
            v.bytes = QByteArray(reinterpret_cast<const char*>(ranges.data()),
                                 qsizetype(ranges.size() * sizeof(AudioValueRange)));
            v.itemSize = sizeof(AudioValueRange);
            return v;
        }
        case kAudioDevicePropertyDeviceIsAlive:
            return scalar<UInt32>(node->state == PW_NODE_STATE_ERROR ? 0 : 1);
        case kAudioDevicePropertyStreamConfiguration:
            if (!isDirectional(scope))
                return std::nullopt;
            return output == isSink ? bufferList(1, channels) : bufferList(0, 0);
        case kAudioDevicePropertyStreams:
            if (!isDirectional(scope))
                return std::nullopt;
            return output == isSink ? idList({output ? node->outputStreamID : node->inputStreamID})
                                    : idList({});
        case kAudioHardwareServiceDeviceProperty_VirtualMainVolume:
            if (!output || !isSink || node->channelVolumes.empty())
                return std::nullopt;
            return scalar<Float32>(sliderVolume(node->channelVolumes), true);
        case kAudioDevicePropertyMute:
            if (!output || !isSink || !node->mute)
                return std::nullopt;
            return scalar<UInt32>(*node->mute ? 1 : 0, true);
        case kAudioStreamPropertyVirtualFormat:
            return scalar(packedFloatFormat(graphRate(), channels));
        }
        return std::nullopt;
    }

    if (auto it = aggregates.find(id); it != aggregates.end()) {
        const AggregateRecord& a = *it->second;
        const double rate = graphRate();
        switch (selector) {
        case kAudioDevicePropertyDeviceUID:
            return PropertyValue{{}, a.uid, 0, false};
        case kAudioObjectPropertyName:
            return PropertyValue{{}, a.name, 0, false};
        case kAudioDevicePropertyTransportType:
            return scalar<UInt32>(kAudioDeviceTransportTypeAggregate);
        case kAudioDevicePropertyNominalSampleRate:
            return scalar<Float64>(rate);
        case kAudioDevicePropertyAvailableNominalSampleRates:
            return scalar(AudioValueRange{rate, rate});
        case kAudioDevicePropertyDeviceIsAlive:
            return scalar<UInt32>(aggregateAlive(a) ? 1 : 0);
        case kAudioDevicePropertyStreamConfiguration:
            // What the IO block is handed: one mono buffer per port.
            if (!isDirectional(scope))
                return std::nullopt;
            return output ? bufferList(a.positions.size(), 1) : bufferList(2 * a.taps.size(), 1);
        case kAudioDevicePropertyStreams:
            if (!isDirectional(scope))
                return std::nullopt;
            return idList({output ? a.outputStreamID : a.inputStreamID});
        case kAudioStreamPropertyVirtualFormat:
            return scalar(packedFloatFormat(rate, std::uint32_t(a.positions.size())));
        }
        return std::nullopt;
    }

    if (auto it = taps.find(id); it != taps.end()) {
        switch (selector) {
        case kAudioTapPropertyFormat:
            return scalar(packedFloatFormat(graphRate(), 2));
        case kAudioTapPropertyUID:
            return PropertyValue{{}, uuidText(it->second->description.uuid), 0, false};
        case kAudioTapPropertyInputIsFlowing:
            return scalar<UInt32>(tapInputFlows(id) ? 1 : 0);
        }
        return std::nullopt;
    }

    // Streams of devices and aggregates: their format only.
    if (selector != kAudioStreamPropertyVirtualFormat && selector != kAudioTapPropertyFormat)
        return std::nullopt;
    for (const auto& [globalID, node] : nodes) {
        if (node->kind != NodeKind::Stream && !isPrivate(*node) &&
            (node->outputStreamID == id || node->inputStreamID == id) &&
            selector == kAudioStreamPropertyVirtualFormat)
            return scalar(packedFloatFormat(graphRate(), channelsOf(*node, ports)));
    }
    for (const auto& [aggregateID, aggregate] : aggregates) {
        if (aggregate->outputStreamID == id && selector == kAudioStreamPropertyVirtualFormat)
            return scalar(packedFloatFormat(graphRate(), std::uint32_t(aggregate->positions.size())));
        if (aggregate->inputStreamID == id)
            return scalar(packedFloatFormat(graphRate(), std::uint32_t(2 * aggregate->taps.size())));
    }
    return std::nullopt;
}

bool PipeWireAudioHardware::hasProperty(AudioObjectID object, const AudioObjectPropertyAddress& address)
{
    std::lock_guard lock(d->mutex);
    return d->propertyValue(object, address).has_value();
}

OSStatus PipeWireAudioHardware::getPropertyDataSize(AudioObjectID object,
                                                    const AudioObjectPropertyAddress& address,
                                                    UInt32* outSize)
{
    if (!outSize)
        return kAudio_ParamError;
    std::lock_guard lock(d->mutex);
    if (!d->objectExists(object))
        return kAudioHardwareBadObjectError;
    const std::optional<PropertyValue> value = d->propertyValue(object, address);
    if (!value)
        return kAudioHardwareUnknownPropertyError;
    *outSize = value->announcedSize();
    return noErr;
}

OSStatus PipeWireAudioHardware::getPropertyData(AudioObjectID object,
                                                const AudioObjectPropertyAddress& address, UInt32* ioSize,
                                                void* outData)
{
    if (!ioSize || !outData)
        return kAudio_ParamError;
    std::lock_guard lock(d->mutex);
    if (!d->objectExists(object))
        return kAudioHardwareBadObjectError;
    const std::optional<PropertyValue> value = d->propertyValue(object, address);
    if (!value)
        return kAudioHardwareUnknownPropertyError;
    return value->copyTo(ioSize, outData);
}

OSStatus PipeWireAudioHardware::setPropertyData(AudioObjectID object,
                                                const AudioObjectPropertyAddress& address, UInt32 size,
                                                const void* data)
{
    if (!data)
        return kAudio_ParamError;
    const auto selector = address.mSelector;
    {
        std::lock_guard lock(d->mutex);
        if (!d->objectExists(object))
            return kAudioHardwareBadObjectError;
        const std::optional<PropertyValue> value = d->propertyValue(object, address);
        if (!value)
            return kAudioHardwareUnknownPropertyError;
        if (!value->writable)
            return kAudioHardwareIllegalOperationError;
        if (size != UInt32(value->bytes.size()))
            return kAudioHardwareBadPropertySizeError;
    }

    pw_thread_loop_lock(d->loop);
    std::function<bool()> done;
    OSStatus status = noErr;
    {
        std::unique_lock lock(d->mutex);
        if (object == kAudioObjectSystemObject) {
            AudioObjectID target = 0;
            std::memcpy(&target, data, sizeof(target));
            const NodeRecord* sink = d->nodeByObject(target);
            if (!sink || sink->kind != NodeKind::Sink || isPrivate(*sink)) {
                status = kAudioHardwareIllegalOperationError;
            } else {
                const std::string name = value(sink->props, PW_KEY_NODE_NAME);
                const QByteArray json =
                    QJsonDocument(QJsonObject{{QStringLiteral("name"), QString::fromStdString(name)}})
                        .toJson(QJsonDocument::Compact);
                lock.unlock();
                d->setMetadata(d->defaultMetadata.get(), PW_ID_CORE, "default.configured.audio.sink",
                               "Spa:String:JSON", json.constData());
                done = [impl = d.get(), name] { return impl->defaultSinkName() == name; };
            }
        } else if (NodeRecord* node = d->nodeByObject(object)) {
            if (selector == kAudioDevicePropertyNominalSampleRate) {
                Float64 rate = 0;
                std::memcpy(&rate, data, sizeof(rate));
                const std::vector<double> rates = d->allowedRates();
                if (std::find(rates.begin(), rates.end(), rate) == rates.end()) {
                    status = kAudioHardwareIllegalOperationError;
                } else {
                    // The graph has one clock: forcing its rate changes every device's.
                    const std::string text = std::to_string(std::int64_t(rate));
                    lock.unlock();
                    d->setMetadata(d->settingsMetadata.get(), PW_ID_CORE, "clock.force-rate", nullptr,
                                   text.c_str());
                    done = [impl = d.get(), rate] { return impl->graphRate() == rate; };
                }
            } else {
                std::uint8_t buffer[512];
                spa_pod_builder builder{};
                spa_pod_builder_init(&builder, buffer, sizeof(buffer));
                spa_pod_frame frame{};
                spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_Props, SPA_PARAM_Props);
                if (selector == kAudioHardwareServiceDeviceProperty_VirtualMainVolume) {
                    Float32 volume = 0;
                    std::memcpy(&volume, data, sizeof(volume));
                    const float slider = std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, 1.0f);
                    std::vector<float> linear(node->channelVolumes.size(), slider * slider * slider);
                    spa_pod_builder_prop(&builder, SPA_PROP_channelVolumes, 0);
                    spa_pod_builder_array(&builder, sizeof(float), SPA_TYPE_Float,
                                          std::uint32_t(linear.size()), linear.data());
                    done = [node = node->globalID, impl = d.get(), slider] {
                        const auto it = impl->nodes.find(node);
                        return it == impl->nodes.end() ||
                               std::fabs(sliderVolume(it->second->channelVolumes) - slider) < 1e-4f;
                    };
                } else {
                    UInt32 mute = 0;
                    std::memcpy(&mute, data, sizeof(mute));
                    spa_pod_builder_prop(&builder, SPA_PROP_mute, 0);
                    spa_pod_builder_bool(&builder, mute != 0);
                    done = [node = node->globalID, impl = d.get(), mute] {
                        const auto it = impl->nodes.find(node);
                        return it == impl->nodes.end() || it->second->mute == (mute != 0);
                    };
                }
                auto* pod = static_cast<spa_pod*>(spa_pod_builder_pop(&builder, &frame));
                pw_proxy* proxy = node->proxy;
                lock.unlock();
                pw_node_set_param(reinterpret_cast<pw_node*>(proxy), SPA_PARAM_Props, 0, pod);
            }
        }
    }
    if (status == noErr && done) {
        // The session manager and the node answer on their own time, and a fader's step must not
        // wait for them: a read meanwhile answers the value written, until the graph shows it or
        // for as long as a round trip may take (a value the graph never takes is read back as
        // the graph has it then).
        std::lock_guard lock(d->mutex);
        QByteArray written(static_cast<const char*>(data), qsizetype(size));
        if (selector == kAudioHardwareServiceDeviceProperty_VirtualMainVolume) {
            Float32 volume = 0;
            std::memcpy(&volume, data, sizeof(volume));
            volume = std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, 1.0f);
            written = QByteArray(reinterpret_cast<const char*>(&volume), sizeof(volume));
        } else if (selector == kAudioDevicePropertyMute) {
            UInt32 mute = 0;
            std::memcpy(&mute, data, sizeof(mute));
            mute = mute != 0;
            written = QByteArray(reinterpret_cast<const char*>(&mute), sizeof(mute));
        }
        d->pendingWrites[{object, selector}] = {
            written, done, std::chrono::steady_clock::now() + d->options.roundTripTimeout};
        d->graphChanged();
    }
    pw_thread_loop_unlock(d->loop);
    return status;
}

OSStatus PipeWireAudioHardware::addPropertyListener(AudioObjectID object,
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
    std::lock_guard lock(d->listenerMutex);
    d->listeners.push_back({object, address, std::move(block)});
    return noErr;
}

OSStatus PipeWireAudioHardware::removePropertyListener(AudioObjectID object,
                                                       const AudioObjectPropertyAddress& address,
                                                       DispatchQueueRef,
                                                       AudioObjectPropertyListenerBlockRef block)
{
    std::lock_guard lock(d->listenerMutex);
    auto it = std::find_if(d->listeners.begin(), d->listeners.end(), [&](const ListenerEntry& e) {
        return e.object == object && e.address == address && e.block == block;
    });
    if (it == d->listeners.end())
        return kAudioHardwareIllegalOperationError;
    d->listeners.erase(it);
    return noErr;
}

} // namespace pipewire
