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

// This answers whether the cache yields a value for the address, under the mutex.
bool PipeWireAudioHardware::hasProperty(AudioObjectID object, const AudioObjectPropertyAddress& address)
{
    std::lock_guard lock(d->mutex);
    return d->propertyValue(object, address).has_value();
}

// A null pointer is rejected before locking. A missing object and an unknown property return
// different errors.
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
    // copyTo compares the caller's buffer size with the value and fills both ioSize and outData.
    return value->copyTo(ioSize, outData);
}

// The write is checked against the cached value under the mutex. It is then applied under the loop
// lock, with the mutex released before each call to the daemon. A pending write is recorded so
// that reads return the new value at once.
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
        // The size must equal the current value's byte size exactly. For example, a Float32 volume
        // needs 4 bytes.
        if (size != UInt32(value->bytes.size()))
            return kAudioHardwareBadPropertySizeError;
    }

    // The loop lock is held from here to the end, so the loop thread handles no graph events
    // between the daemon call and the pendingWrites entry.
    pw_thread_loop_lock(d->loop);
    std::function<bool()> done;
    OSStatus status = noErr;
    {
        std::unique_lock lock(d->mutex);
        // On the system object, the data is read as a device's object ID, and that device is made
        // the configured default sink.
        if (object == kAudioObjectSystemObject) {
            AudioObjectID target = 0;
            std::memcpy(&target, data, sizeof(target));
            const NodeRecord* sink = d->nodeByObject(target);
            // Only a public sink can become the default. Any other object, or a private sink,
            // gives an illegal-operation error.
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
                // The write counts as taken once the default sink's name equals the name written.
                done = [impl = d.get(), name] { return impl->defaultSinkName() == name; };
            }
        } else if (NodeRecord* node = d->nodeByObject(object)) {
            if (selector == kAudioDevicePropertyNominalSampleRate) {
                Float64 rate = 0;
                std::memcpy(&rate, data, sizeof(rate));
                const std::vector<double> rates = d->allowedRates();
                // The rate must match one of allowedRates exactly. For example, 48000.0 is written
                // as the string "48000".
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
                // The Props pod is built on the stack in a 512-byte buffer and sent before this
                // scope ends.
                std::uint8_t buffer[512];
                spa_pod_builder builder{};
                spa_pod_builder_init(&builder, buffer, sizeof(buffer));
                spa_pod_frame frame{};
                spa_pod_builder_push_object(&builder, &frame, SPA_TYPE_OBJECT_Props, SPA_PARAM_Props);
                if (selector == kAudioHardwareServiceDeviceProperty_VirtualMainVolume) {
                    Float32 volume = 0;
                    std::memcpy(&volume, data, sizeof(volume));
                    // NaN becomes 0 and the value is clamped to [0,1]. The cube of the slider goes
                    // to every channel, so a slider of 0.5 sets each channel to 0.125.
                    const float slider = std::clamp(std::isnan(volume) ? 0.0f : volume, 0.0f, 1.0f);
                    std::vector<float> linear(node->channelVolumes.size(), slider * slider * slider);
                    spa_pod_builder_prop(&builder, SPA_PROP_channelVolumes, 0);
                    spa_pod_builder_array(&builder, sizeof(float), SPA_TYPE_Float,
                                          std::uint32_t(linear.size()), linear.data());
                    // The write also counts as taken if the node has gone, so a vanished node does
                    // not hold the pending write until its timeout.
                    done = [node = node->globalID, impl = d.get(), slider] {
                        const auto it = impl->nodes.find(node);
                        return it == impl->nodes.end() ||
                               std::fabs(sliderVolume(it->second->channelVolumes) - slider) < 1e-4f;
                    };
                } else {
                    // Every writable node selector other than rate and volume is written here as
                    // mute. Any non-zero value means muted.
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
                // The proxy is copied while the mutex is still held, because the node record may
                // change once the lock is released.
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
        // The stored value is normalized to what the graph will report. For example, a volume of
        // 1.7 is kept as 1.0, and a mute of 5 is kept as 1.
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
        // There is one pending write per object and selector, and a newer write replaces it. Reads
        // return it until done holds or roundTripTimeout passes.
        d->pendingWrites[{object, selector}] = {
            written, done, std::chrono::steady_clock::now() + d->options.roundTripTimeout};
        d->graphChanged();
    }
    pw_thread_loop_unlock(d->loop);
    return status;
}

// The object is checked under the graph mutex. The listener is then added under listenerMutex
// only. The dispatch queue argument is ignored.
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
    // Only the first entry matching the object, address and block is removed. If none matches, the
    // call returns an illegal-operation error.
    auto it = std::find_if(d->listeners.begin(), d->listeners.end(), [&](const ListenerEntry& e) {
        return e.object == object && e.address == address && e.block == block;
    });
    if (it == d->listeners.end())
        return kAudioHardwareIllegalOperationError;
    d->listeners.erase(it);
    return noErr;
}

} // namespace pipewire
