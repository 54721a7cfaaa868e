// SPDX-License-Identifier: GPL-3.0-or-later
// The connection to the daemon and the graph cache: registry, info, param and metadata events on
// the loop thread, and the coalesced delivery of property changes on the main thread.
#include "PipeWireAudioHardware_p.h"
#include "StreamProcess.h"

#include "platform/system/MainQueue.h"

#include <spa/param/audio/raw.h>
#include <spa/param/props.h>
#include <spa/pod/iter.h>
#include <spa/utils/result.h>

#include <QLoggingCategory>

#include <cstdlib>
#include <cstring>

// Debug messages (expected races with the daemon) only when asked for by the logging rules.
Q_LOGGING_CATEGORY(lcPipeWire, "quillmere.pipewire", QtInfoMsg)

namespace pipewire {

using namespace coreaudio;

namespace {

// A burst of graph events (a device appearing, a stream starting) spreads over a few loop
// iterations; waiting this long after the first one delivers the whole burst as one change.
constexpr auto kCoalesceDelay = std::chrono::milliseconds(15);

Properties toProperties(const spa_dict* dict)
{
    Properties props;
    if (!dict)
        return props;
    const spa_dict_item* item;
    spa_dict_for_each(item, dict)
    {
        if (item->key && item->value)
            props[item->key] = item->value;
    }
    return props;
}

std::optional<NodeKind> kindOf(const Properties& props)
{
    const auto it = props.find(PW_KEY_MEDIA_CLASS);
    if (it == props.end())
        return std::nullopt;
    if (it->second == "Audio/Sink")
        return NodeKind::Sink;
    if (it->second == "Audio/Source")
        return NodeKind::Source;
    if (it->second == "Stream/Output/Audio")
        return NodeKind::Stream;
    return std::nullopt;
}

// Node events.

void onNodeInfo(void* data, const pw_node_info* info)
{
    auto* node = static_cast<NodeRecord*>(data);
    auto* impl = *static_cast<PipeWireAudioHardware::Impl**>(pw_proxy_get_user_data(node->proxy));
    std::lock_guard lock(impl->mutex);
    if (info->change_mask & PW_NODE_CHANGE_MASK_PROPS) {
        Properties props = toProperties(info->props);
        if (!props.empty())
            node->props = std::move(props);
        node->described = true;
    }
    if (info->change_mask & PW_NODE_CHANGE_MASK_STATE)
        node->state = info->state;
    impl->trackStream(*node);
    impl->graphChanged();
}

void onNodeParam(void* data, int, std::uint32_t id, std::uint32_t, std::uint32_t, const spa_pod* param)
{
    auto* node = static_cast<NodeRecord*>(data);
    if (id != SPA_PARAM_Props || !param || !spa_pod_is_object(param))
        return;
    auto* impl = *static_cast<PipeWireAudioHardware::Impl**>(pw_proxy_get_user_data(node->proxy));
    std::lock_guard lock(impl->mutex);
    const auto* object = reinterpret_cast<const spa_pod_object*>(param);
    const spa_pod_prop* prop;
    SPA_POD_OBJECT_FOREACH(object, prop)
    {
        if (prop->key == SPA_PROP_channelVolumes) {
            float values[SPA_AUDIO_MAX_CHANNELS];
            const std::uint32_t n =
                spa_pod_copy_array(&prop->value, SPA_TYPE_Float, values, SPA_AUDIO_MAX_CHANNELS);
            if (n > 0)
                node->channelVolumes.assign(values, values + n);
        } else if (prop->key == SPA_PROP_mute) {
            bool mute = false;
            if (spa_pod_get_bool(&prop->value, &mute) == 0)
                node->mute = mute;
        }
    }
    impl->graphChanged();
}

const pw_node_events nodeEvents = [] {
    pw_node_events events{};
    events.version = PW_VERSION_NODE_EVENTS;
    events.info = onNodeInfo;
    events.param = onNodeParam;
    return events;
}();

// Client and device events: their properties only.

void onBoundInfo(BoundRecord* record, const spa_dict* dict)
{
    auto* impl = *static_cast<PipeWireAudioHardware::Impl**>(pw_proxy_get_user_data(record->proxy));
    std::lock_guard lock(impl->mutex);
    Properties props = toProperties(dict);
    if (!props.empty())
        record->props = std::move(props);
    record->described = true;
    if (const auto client = impl->clients.find(record->globalID);
        client != impl->clients.end() && client->second.get() == record) {
        // Its streams' process is known now.
        const std::string id = std::to_string(record->globalID);
        for (auto& [nodeID, node] : impl->nodes) {
            const auto clientID = node->props.find(PW_KEY_CLIENT_ID);
            if (clientID != node->props.end() && clientID->second == id)
                impl->trackStream(*node);
        }
    }
    impl->graphChanged();
}

const pw_client_events clientEvents = [] {
    pw_client_events events{};
    events.version = PW_VERSION_CLIENT_EVENTS;
    events.info = [](void* data, const pw_client_info* info) {
        if (info->change_mask & PW_CLIENT_CHANGE_MASK_PROPS)
            onBoundInfo(static_cast<BoundRecord*>(data), info->props);
    };
    return events;
}();

const pw_device_events deviceEvents = [] {
    pw_device_events events{};
    events.version = PW_VERSION_DEVICE_EVENTS;
    events.info = [](void* data, const pw_device_info* info) {
        if (info->change_mask & PW_DEVICE_CHANGE_MASK_PROPS)
            onBoundInfo(static_cast<BoundRecord*>(data), info->props);
    };
    return events;
}();

// Metadata events: the default devices, the graph clock settings and stream targets.

int onMetadataProperty(void* data, std::uint32_t subject, const char* key, const char*, const char* value)
{
    auto* metadata = static_cast<MetadataRecord*>(data);
    auto* impl = *static_cast<PipeWireAudioHardware::Impl**>(pw_proxy_get_user_data(metadata->proxy));
    bool defaultChanged = false;
    {
        std::lock_guard lock(impl->mutex);
        if (!key)
            metadata->entries.erase(subject);
        else if (!value)
            metadata->entries[subject].erase(key);
        else
            metadata->entries[subject][key] = value;
        defaultChanged = metadata == impl->defaultMetadata.get() && subject == PW_ID_CORE &&
                         (!key || std::strcmp(key, "default.audio.sink") == 0);
        impl->graphChanged();
    }
    // An aggregate whose devices are all gone plays on the default, wherever that goes.
    if (defaultChanged)
        impl->relinkSoon();
    return 0;
}

const pw_metadata_events metadataEvents = [] {
    pw_metadata_events events{};
    events.version = PW_VERSION_METADATA_EVENTS;
    events.property = onMetadataProperty;
    return events;
}();

// Binds a global and keeps a pointer back to the hardware in the proxy's user data.
pw_proxy* bindGlobal(pw_registry* registry, std::uint32_t id, const char* type, std::uint32_t version,
                     PipeWireAudioHardware::Impl* impl)
{
    auto* proxy = static_cast<pw_proxy*>(pw_registry_bind(registry, id, type, version, sizeof(void*)));
    if (proxy)
        *static_cast<PipeWireAudioHardware::Impl**>(pw_proxy_get_user_data(proxy)) = impl;
    return proxy;
}

} // namespace

// pw_proxy_get_user_data answers the slot bindGlobal() filled; the events read it back.
static_assert(sizeof(PipeWireAudioHardware::Impl*) == sizeof(void*));

void PipeWireAudioHardware::Impl::onGlobal(std::uint32_t id, const char* type, const spa_dict* dict)
{
    Properties props = toProperties(dict);
    if (std::strcmp(type, PW_TYPE_INTERFACE_Node) == 0) {
        const std::optional<NodeKind> kind = kindOf(props);
        if (!kind)
            return;
        auto node = std::make_unique<NodeRecord>();
        node->globalID = id;
        node->kind = *kind;
        node->props = std::move(props);
        node->proxy = bindGlobal(registry, id, PW_TYPE_INTERFACE_Node, PW_VERSION_NODE, this);
        if (!node->proxy)
            return;
        pw_node_add_listener(reinterpret_cast<pw_node*>(node->proxy), &node->listener, &nodeEvents,
                             node.get());
        if (node->kind == NodeKind::Sink || node->kind == NodeKind::Source) {
            std::uint32_t ids[] = {SPA_PARAM_Props};
            pw_node_subscribe_params(reinterpret_cast<pw_node*>(node->proxy), ids, 1);
        }
        std::lock_guard lock(mutex);
        node->objectID = newID();
        node->outputStreamID = newID();
        node->inputStreamID = newID();
        NodeRecord& added = *node;
        nodes[id] = std::move(node);
        if (added.kind == NodeKind::Sink)
            noteSinkOfTap(added);
        trackStream(added);
        graphChanged();
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
        PortRecord port;
        port.globalID = id;
        port.nodeID = std::uint32_t(std::strtoul(props[PW_KEY_NODE_ID].c_str(), nullptr, 10));
        port.isOutput = props[PW_KEY_PORT_DIRECTION] == "out";
        port.isMonitor = props[PW_KEY_PORT_MONITOR] == "true";
        port.channel = props[PW_KEY_AUDIO_CHANNEL];
        port.name = props[PW_KEY_PORT_NAME];
        bool relink = false;
        {
            std::lock_guard lock(mutex);
            // A device that came back (or the default's, while an aggregate has none of its own),
            // or a port of one of our sinks or filters, which the aggregates link as they show.
            relink = isDevicePlayback(port) || isOurs(port.nodeID);
            const std::uint32_t node = port.nodeID;
            const bool monitor = port.isMonitor;
            ports[id] = std::move(port);
            if (monitor)
                sinkShown(node);
            graphChanged();
        }
        if (relink)
            relinkSoon();
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0) {
        const auto nodeOf = [&](const char* key) {
            return std::uint32_t(std::strtoul(props[key].c_str(), nullptr, 10));
        };
        std::lock_guard lock(mutex);
        nodeLinks[id] = {nodeOf(PW_KEY_LINK_OUTPUT_NODE), nodeOf(PW_KEY_LINK_INPUT_NODE)};
        graphChanged();
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Client) == 0 ||
               std::strcmp(type, PW_TYPE_INTERFACE_Device) == 0) {
        const bool isClient = std::strcmp(type, PW_TYPE_INTERFACE_Client) == 0;
        auto record = std::make_unique<BoundRecord>();
        record->globalID = id;
        record->props = std::move(props);
        record->proxy =
            bindGlobal(registry, id, type, isClient ? PW_VERSION_CLIENT : PW_VERSION_DEVICE, this);
        if (!record->proxy)
            return;
        if (isClient)
            pw_client_add_listener(reinterpret_cast<pw_client*>(record->proxy), &record->listener,
                                   &clientEvents, record.get());
        else
            pw_device_add_listener(reinterpret_cast<pw_device*>(record->proxy), &record->listener,
                                   &deviceEvents, record.get());
        std::lock_guard lock(mutex);
        (isClient ? clients : devices)[id] = std::move(record);
        graphChanged();
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Metadata) == 0) {
        const std::string name = props[PW_KEY_METADATA_NAME];
        std::unique_ptr<MetadataRecord>* slot = name == "default"    ? &defaultMetadata
                                                : name == "settings" ? &settingsMetadata
                                                                     : nullptr;
        if (!slot || *slot)
            return;
        auto metadata = std::make_unique<MetadataRecord>();
        metadata->globalID = id;
        metadata->proxy = bindGlobal(registry, id, PW_TYPE_INTERFACE_Metadata, PW_VERSION_METADATA, this);
        if (!metadata->proxy)
            return;
        pw_metadata_add_listener(reinterpret_cast<pw_metadata*>(metadata->proxy), &metadata->listener,
                                 &metadataEvents, metadata.get());
        {
            std::lock_guard lock(mutex);
            *slot = std::move(metadata);
            graphChanged();
        }
        if (slot == &defaultMetadata) {
            restoreTargets();
            reportBack();
        }
    }
}

void PipeWireAudioHardware::Impl::onGlobalRemove(std::uint32_t id)
{
    std::unique_ptr<NodeRecord> node;
    std::unique_ptr<BoundRecord> bound;
    std::unique_ptr<MetadataRecord> metadata;
    bool relink = false;
    {
        std::lock_guard lock(mutex);
        if (auto it = nodes.find(id); it != nodes.end()) {
            node = std::move(it->second);
            nodes.erase(it);
            if (node->kind == NodeKind::Stream)
                forgetStream(*node);
            relink = node->kind == NodeKind::Sink;
        } else if (auto it = clients.find(id); it != clients.end()) {
            bound = std::move(it->second);
            clients.erase(it);
            forgetProcessIfGone(streamProcessID(&bound->props, {}));
        } else if (auto it = devices.find(id); it != devices.end()) {
            bound = std::move(it->second);
            devices.erase(it);
        } else if (defaultMetadata && defaultMetadata->globalID == id) {
            metadata = std::move(defaultMetadata);
            // The session manager keeps the default metadata: without it nothing follows a
            // target or a default until it is back.
            if (!connectionLost)
                reportLoss(QStringLiteral("the session manager left; waiting for it"));
        } else if (settingsMetadata && settingsMetadata->globalID == id) {
            metadata = std::move(settingsMetadata);
        } else if (nodeLinks.erase(id) > 0) {
            // Waited for by a quit, which hands the streams back before it removes their sinks.
        } else if (const auto port = ports.find(id); port != ports.end()) {
            // Its links went with it; an aggregate that played there plays on what is left.
            relink = isDevicePlayback(port->second);
            ports.erase(port);
        } else {
            return;
        }
        graphChanged();
    }
    if (relink)
        relinkSoon();
    // Proxies are destroyed outside the cache lock: destroying one runs no event of ours, but
    // there is no reason to hold the main thread's readers while it happens.
    if (node) {
        spa_hook_remove(&node->listener);
        pw_proxy_destroy(node->proxy);
    }
    if (bound) {
        spa_hook_remove(&bound->listener);
        pw_proxy_destroy(bound->proxy);
    }
    if (metadata) {
        spa_hook_remove(&metadata->listener);
        pw_proxy_destroy(metadata->proxy);
    }
}

void PipeWireAudioHardware::Impl::graphChanged()
{
    cacheChanged.notify_all();
    if (notificationPending.exchange(true))
        return;
    MainQueue::postAfter(kCoalesceDelay, [weak = weak_from_this()] {
        if (const std::shared_ptr<Impl> impl = weak.lock())
            impl->deliverNotifications();
    });
}

bool PipeWireAudioHardware::Impl::start(QString* error)
{
    pw_init(nullptr, nullptr);
    loop = pw_thread_loop_new("quillmere-pw", nullptr);
    if (!loop) {
        *error = QStringLiteral("cannot create the PipeWire thread loop");
        return false;
    }
    // The real-time configuration gives the data thread, where every IO proc runs, its priority.
    context = pw_context_new(pw_thread_loop_get_loop(loop),
                             pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (!context || pw_thread_loop_start(loop) != 0) {
        *error = QStringLiteral("cannot start the PipeWire thread loop");
        return false;
    }
    pw_thread_loop_lock(loop);
    relinkEvent = pw_loop_add_event(
        pw_thread_loop_get_loop(loop),
        [](void* data, std::uint64_t) { static_cast<Impl*>(data)->relinkAggregates(); }, this);
    releaseEvent = pw_loop_add_event(
        pw_thread_loop_get_loop(loop),
        [](void* data, std::uint64_t) { static_cast<Impl*>(data)->releaseAnsweredFilters(); }, this);
    if (!openConnection()) {
        pw_thread_loop_unlock(loop);
        *error = QStringLiteral("no PipeWire daemon answers");
        return false;
    }
    reconnectTimer = pw_loop_add_timer(
        pw_thread_loop_get_loop(loop),
        [](void* data, std::uint64_t) { static_cast<Impl*>(data)->reconnect(); }, this);
    // The first answer brings every global; the second, everything the binds asked for.
    bool answered = roundTrip() && roundTrip();
    if (answered) {
        clearStaleTargets();
        answered = roundTrip();
    }
    pw_thread_loop_unlock(loop);
    if (!answered) {
        *error = QStringLiteral("the PipeWire daemon does not answer");
        return false;
    }
    std::lock_guard lock(mutex);
    observed = observe();
    return true;
}

void PipeWireAudioHardware::Impl::clearStaleTargets()
{
    // A run of ours that was killed left its streams' targets naming sinks that died with it.
    // The session manager has already moved those streams on; the stale entries only stop it
    // from following the default, so they go.
    std::vector<std::uint32_t> stale;
    {
        std::lock_guard lock(mutex);
        if (!defaultMetadata)
            return;
        for (const auto& [subject, entries] : defaultMetadata->entries) {
            const auto it = entries.find("target.object");
            if (it != entries.end() && it->second.rfind(kPrivateSinkPrefix, 0) == 0)
                stale.push_back(subject);
        }
    }
    for (std::uint32_t subject : stale)
        clearTarget(subject);
}

void PipeWireAudioHardware::Impl::clearTarget(std::uint32_t stream)
{
    // The session manager remembers, per application, the sink "target.object" names, and the
    // name of a private sink, which it cannot resolve, as none: moving the stream to a tap made it
    // forget where the application plays. Where it had sent the stream to a sink itself (through
    // "target.node"), naming that sink here by its serial (as the desktop's sound settings do when
    // a user moves a stream) keeps the stream there and has the sink remembered again; the same
    // entry written again would change nothing it sees.
    std::string remembered;
    {
        std::lock_guard lock(mutex);
        if (!defaultMetadata)
            return;
        if (const auto entries = defaultMetadata->entries.find(stream);
            entries != defaultMetadata->entries.end()) {
            if (const auto target = entries->second.find("target.node"); target != entries->second.end()) {
                char* end = nullptr;
                const unsigned long id = std::strtoul(target->second.c_str(), &end, 10);
                if (const auto node = nodes.find(std::uint32_t(id));
                    *end == '\0' && node != nodes.end() && node->second->kind == NodeKind::Sink) {
                    if (const auto serial = node->second->props.find(PW_KEY_OBJECT_SERIAL);
                        serial != node->second->props.end())
                        remembered = serial->second;
                }
            }
        }
    }
    setMetadata(defaultMetadata.get(), stream, "target.object", nullptr,
                remembered.empty() ? nullptr : remembered.c_str());
}

void PipeWireAudioHardware::Impl::closeConnection()
{
    ++generation;
    std::vector<std::shared_ptr<AggregateRecord>> liveAggregates;
    std::vector<pw_proxy*> sinks;
    std::vector<std::unique_ptr<NodeRecord>> oldNodes;
    std::vector<std::unique_ptr<BoundRecord>> oldBound;
    std::vector<std::unique_ptr<MetadataRecord>> oldMetadata;
    {
        std::lock_guard lock(mutex);
        // Our taps and aggregates stay known by id until the engine destroys them; what stood
        // behind them dies with the connection, and nothing of theirs may reach a later one.
        for (auto& [id, aggregate] : aggregates) {
            aggregate->failed = true;
            aggregate->filterNodeID = 0;
            liveAggregates.push_back(aggregate);
        }
        for (auto& aggregate : retiredAggregates)
            liveAggregates.push_back(aggregate);
        retiredAggregates.clear();
        for (auto& [seq, filters] : filtersAfterSync)
            liveAggregates.insert(liveAggregates.end(), filters.begin(), filters.end());
        filtersAfterSync.clear();
        liveAggregates.insert(liveAggregates.end(), filtersAnswered.begin(), filtersAnswered.end());
        filtersAnswered.clear();
        auto forget = [&](TapRecord& tap) {
            if (tap.proxy) {
                spa_hook_remove(&tap.proxyListener);
                sinks.push_back(tap.proxy);
            }
            tap.proxy = nullptr;
            tap.sinkGlobalID = 0;
            tap.streams.clear();
        };
        for (auto& [id, tap] : taps)
            forget(*tap);
        for (auto* list : {&retiredTaps, &dormantTaps}) {
            for (auto& tap : *list)
                forget(*tap);
        }
        oldNodes = std::move(orphanNodes);
        oldBound = std::move(orphanBound);
        oldMetadata = std::move(orphanMetadata);
        orphanNodes.clear();
        orphanBound.clear();
        orphanMetadata.clear();
        for (auto& [id, node] : nodes)
            oldNodes.push_back(std::move(node));
        for (auto* map : {&clients, &devices}) {
            for (auto& [id, record] : *map)
                oldBound.push_back(std::move(record));
            map->clear();
        }
        for (auto* metadata : {&defaultMetadata, &settingsMetadata}) {
            if (*metadata)
                oldMetadata.push_back(std::move(*metadata));
        }
        nodes.clear();
        processes.clear();
        ports.clear();
        nodeLinks.clear();
        graphChanged();
    }
    for (const auto& aggregate : liveAggregates)
        releaseAggregateLocked(*aggregate);
    for (pw_proxy* sink : sinks)
        pw_proxy_destroy(sink);
    for (auto& node : oldNodes) {
        spa_hook_remove(&node->listener);
        pw_proxy_destroy(node->proxy);
    }
    for (auto& record : oldBound) {
        spa_hook_remove(&record->listener);
        pw_proxy_destroy(record->proxy);
    }
    for (auto& metadata : oldMetadata) {
        spa_hook_remove(&metadata->listener);
        pw_proxy_destroy(metadata->proxy);
    }
    if (registry) {
        spa_hook_remove(&registryListener);
        pw_proxy_destroy(reinterpret_cast<pw_proxy*>(registry));
        registry = nullptr;
    }
    if (core) {
        spa_hook_remove(&coreListener);
        pw_core_disconnect(core);
        core = nullptr;
    }
    handshakeSeq = -1;
}

void PipeWireAudioHardware::Impl::disconnect()
{
    if (!loop)
        return;
    pw_thread_loop_lock(loop);
    closeConnection();
    for (spa_source** source : {&reconnectTimer, &relinkEvent, &releaseEvent}) {
        if (*source)
            pw_loop_destroy_source(pw_thread_loop_get_loop(loop), *source);
        *source = nullptr;
    }
    pw_thread_loop_unlock(loop);
    pw_thread_loop_stop(loop);
    if (context)
        pw_context_destroy(context);
    pw_thread_loop_destroy(loop);
    context = nullptr;
    loop = nullptr;
}

PipeWireAudioHardware::Impl::~Impl()
{
    disconnect();
}

void PipeWireAudioHardware::Impl::deliverNotifications()
{
    notificationPending.store(false);
    std::vector<std::pair<AudioObjectID, AudioObjectPropertySelector>> changed;
    {
        std::lock_guard lock(mutex);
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
        observed = std::move(now);
    }
    if (changed.empty())
        return;
    std::vector<ListenerEntry> due;
    {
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
            std::lock_guard lock(listenerMutex);
            for (const ListenerEntry& e : listeners)
                registered = registered || (e.block == entry.block && e.object == entry.object &&
                                            e.address == entry.address);
        }
        if (registered)
            (*entry.block)(1, &entry.address);
    }
}

std::map<std::pair<AudioObjectID, AudioObjectPropertySelector>, QByteArray>
PipeWireAudioHardware::Impl::observe()
{
    std::map<std::pair<AudioObjectID, AudioObjectPropertySelector>, QByteArray> values;
    auto record = [&](AudioObjectID object, AudioObjectPropertySelector selector,
                      AudioObjectPropertyScope scope) {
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
        if (node->kind == NodeKind::Stream)
            continue;
        for (auto selector : {kAudioDevicePropertyDeviceIsAlive, kAudioDevicePropertyNominalSampleRate,
                              kAudioObjectPropertyName})
            record(node->objectID, selector, kAudioObjectPropertyScopeGlobal);
        for (auto selector :
             {kAudioHardwareServiceDeviceProperty_VirtualMainVolume, kAudioDevicePropertyMute})
            record(node->objectID, selector, kAudioObjectPropertyScopeOutput);
    }
    for (const auto& [id, aggregate] : aggregates)
        values[{id, kAudioDevicePropertyDeviceIsAlive}] =
            QByteArray(1, aggregateAlive(*aggregate) ? '\1' : '\0');
    return values;
}

// The public face.

PipeWireAudioHardware::PipeWireAudioHardware() : d(std::make_shared<Impl>()) {}

std::shared_ptr<PipeWireAudioHardware> PipeWireAudioHardware::connect(const PipeWireOptions& options,
                                                                      QString* error)
{
    std::shared_ptr<PipeWireAudioHardware> hardware(new PipeWireAudioHardware);
    hardware->d->options = options;
    QString reason;
    if (!hardware->d->start(&reason)) {
        if (error)
            *error = reason;
        hardware->d->disconnect();
        return nullptr;
    }
    return hardware;
}

PipeWireAudioHardware::~PipeWireAudioHardware()
{
    shutdown();
    d->disconnect();
}

} // namespace pipewire
