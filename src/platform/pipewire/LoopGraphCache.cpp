// SPDX-License-Identifier: GPL-3.0-or-later
// The graph cache: registry, info, param and metadata events on the loop thread, and the lookups
// every room makes in what they left.
#include "LoopGraphCache.h"
#include "PipeWireAudioHardware_p.h"
#include "StreamProcess.h"

#include "platform/system/MainQueue.h"

#include <spa/param/audio/raw.h>
#include <spa/param/props.h>
#include <spa/pod/iter.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace pipewire {

using namespace coreaudio;

using Impl = PipeWireAudioHardware::Impl;

namespace {

// A burst of graph events (a device appearing, a stream starting) spreads over a few loop
// iterations; waiting this long after the first one delivers the whole burst as one change.
constexpr auto kCoalesceDelay = std::chrono::milliseconds(15);

// Copies a daemon dictionary into Properties, skipping any item whose key or value is null; a null
// dictionary gives an empty map.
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

// Maps media.class to the three node kinds the cache keeps. Any other class, or a missing one,
// answers nullopt, and onGlobal then drops the node before binding it. For example, "Audio/Sink"
// gives Sink, while "Video/Source" gives nullopt.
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
    // The proxy's user data holds the LoopGraphCache pointer that bindGlobal wrote, so each node
    // event reaches the cache through its proxy rather than through a field of the record.
    auto* impl = *static_cast<LoopGraphCache**>(pw_proxy_get_user_data(node->proxy));
    std::lock_guard lock(impl->mutex);
    if (info->change_mask & PW_NODE_CHANGE_MASK_PROPS) {
        Properties props = toProperties(info->props);
        // An info event with an empty property dictionary keeps the earlier properties instead of
        // wiping them, yet the node is still marked described because the daemon has answered.
        if (!props.empty())
            node->props = std::move(props);
        node->described = true;
    }
    if (info->change_mask & PW_NODE_CHANGE_MASK_STATE)
        node->state = info->state;
    // trackStream runs on every info event, under the cache lock, so a stream's entry follows the
    // node's latest properties and state.
    impl->trackStream(*node);
    impl->graphChanged();
}

void onNodeParam(void* data, int, std::uint32_t id, std::uint32_t, std::uint32_t, const spa_pod* param)
{
    auto* node = static_cast<NodeRecord*>(data);
    // Only Props params that carry an object are read; other param ids are dropped before the
    // cache lock is taken.
    if (id != SPA_PARAM_Props || !param || !spa_pod_is_object(param))
        return;
    auto* impl = *static_cast<LoopGraphCache**>(pw_proxy_get_user_data(node->proxy));
    std::lock_guard lock(impl->mutex);
    const auto* object = reinterpret_cast<const spa_pod_object*>(param);
    const spa_pod_prop* prop;
    SPA_POD_OBJECT_FOREACH(object, prop)
    {
        if (prop->key == SPA_PROP_channelVolumes) {
            float values[SPA_AUDIO_MAX_CHANNELS];
            // spa_pod_copy_array writes at most SPA_AUDIO_MAX_CHANNELS floats and returns how many
            // it wrote. A stereo array gives n = 2 and two volumes; n = 0 (wrong type or empty
            // array) keeps the old volumes rather than clearing them.
            const std::uint32_t n =
                spa_pod_copy_array(&prop->value, SPA_TYPE_Float, values, SPA_AUDIO_MAX_CHANNELS);
            if (n > 0)
                node->channelVolumes.assign(values, values + n);
        } else if (prop->key == SPA_PROP_mute) {
            bool mute = false;
            // spa_pod_get_bool answers 0 on success; a value of another type leaves the recorded
            // mute unchanged.
            if (spa_pod_get_bool(&prop->value, &mute) == 0)
                node->mute = mute;
        }
    }
    // graphChanged is called even when the object carried neither key, so waiters re-check after
    // every Props param.
    impl->graphChanged();
}

// Built once by an immediately invoked lambda; the zero-initialised table leaves every callback
// but info and param null, and the version tells the library which layout it has.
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
    // Shared by clients and devices; both kinds of record were bound through bindGlobal, so the
    // same user-data slot leads back to the cache.
    auto* impl = *static_cast<LoopGraphCache**>(pw_proxy_get_user_data(record->proxy));
    std::lock_guard lock(impl->mutex);
    Properties props = toProperties(dict);
    if (!props.empty())
        record->props = std::move(props);
    record->described = true;
    // The pointer comparison makes sure this record is the client stored under that id. Device
    // info therefore never rescans the streams.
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
    // Only property changes are passed on; other info fields of a client are not kept.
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
    auto* impl = *static_cast<LoopGraphCache**>(pw_proxy_get_user_data(metadata->proxy));
    bool defaultChanged = false;
    {
        std::lock_guard lock(impl->mutex);
        // A null key clears every entry of the subject, a null value removes one key, and anything
        // else sets it. For example, key "default.audio.sink" with a null value erases just that
        // key under PW_ID_CORE.
        if (!key)
            metadata->entries.erase(subject);
        else if (!value)
            metadata->entries[subject].erase(key);
        else
            metadata->entries[subject][key] = value;
        // Only the default metadata counts here, and only its core subject, either for the sink
        // key or when the whole subject is cleared. Settings changes and stream targets do not
        // trigger a relink.
        defaultChanged = metadata == impl->defaultMetadata.get() && subject == PW_ID_CORE &&
                         (!key || std::strcmp(key, "default.audio.sink") == 0);
        impl->graphChanged();
    }
    // An aggregate whose devices are all gone plays on the default, wherever that goes.
    if (defaultChanged)
        impl->relinkSoon();
    // The return value is always 0, whatever was stored.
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
                     LoopGraphCache* impl)
{
    // The bind reserves sizeof(void*) bytes of user data, which receive the cache pointer. A null
    // proxy gets nothing written, and every caller then drops its record.
    auto* proxy = static_cast<pw_proxy*>(pw_registry_bind(registry, id, type, version, sizeof(void*)));
    if (proxy)
        *static_cast<LoopGraphCache**>(pw_proxy_get_user_data(proxy)) = impl;
    return proxy;
}

// Whole numbers in a setting such as "[ 44100 48000 ]".
std::vector<double> numbersIn(const std::string& text)
{
    std::vector<double> numbers;
    // The pattern is compiled once and matches runs of digits, so "[ 44100 48000 ]" gives {44100,
    // 48000} and text without digits gives an empty list.
    static const QRegularExpression number(QStringLiteral("\\d+"));
    auto it = number.globalMatch(QString::fromStdString(text));
    while (it.hasNext())
        numbers.push_back(it.next().captured().toDouble());
    return numbers;
}

} // namespace

// pw_proxy_get_user_data answers the slot bindGlobal() filled; the events read it back.
static_assert(sizeof(LoopGraphCache*) == sizeof(void*));

// Dispatches on the interface type. Nodes, ports, links, clients, devices and two named metadata
// objects are cached; any other global is ignored. Binding happens before the cache lock is taken,
// and relinks, restores and reports run after it is released.
void LoopGraphCache::onGlobal(std::uint32_t id, const char* type, const spa_dict* dict)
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
        // A failed bind drops the record, so the node never enters the cache and its later removal
        // finds nothing.
        if (!node->proxy)
            return;
        pw_node_add_listener(reinterpret_cast<pw_node*>(node->proxy), &node->listener, &nodeEvents,
                             node.get());
        // Only sinks and sources subscribe to Props params, so onNodeParam keeps volume and mute
        // for devices, not for streams.
        if (node->kind == NodeKind::Sink || node->kind == NodeKind::Source) {
            std::uint32_t ids[] = {SPA_PARAM_Props};
            pw_node_subscribe_params(reinterpret_cast<pw_node*>(node->proxy), ids, 1);
        }
        std::lock_guard lock(mutex);
        // Each node takes three fresh ids, one for the object and one for each stream direction,
        // allocated under the cache lock.
        node->objectID = newID();
        node->outputStreamID = newID();
        node->inputStreamID = newID();
        // The reference is taken before the move into the map. The unique_ptr keeps the record at
        // the same address, so `added` stays valid afterwards.
        NodeRecord& added = *node;
        nodes[id] = std::move(node);
        if (added.kind == NodeKind::Sink)
            noteSinkOfTap(added);
        trackStream(added);
        graphChanged();
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Port) == 0) {
        PortRecord port;
        port.globalID = id;
        // props is a local copy, so operator[] inserts empty strings for missing keys. A missing
        // node.id then parses as 0, and only a direction of exactly "out" marks an output port.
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
            // A monitor port is reported through sinkShown on its node before graphChanged wakes
            // any waiter.
            if (monitor)
                sinkShown(node);
            graphChanged();
        }
        // relinkSoon runs after the cache lock is released.
        if (relink)
            relinkSoon();
    } else if (std::strcmp(type, PW_TYPE_INTERFACE_Link) == 0) {
        const auto nodeOf = [&](const char* key) {
            // Link ends arrive as decimal strings; a missing key parses as node 0.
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
        // Metadata objects with other names are ignored. So is a second object with a name already
        // held, and it is never bound.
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
        // restoreTargets and reportBack run outside the cache lock. They pair with the reportLoss
        // made in onGlobalRemove when the default metadata leaves.
        if (slot == &defaultMetadata) {
            restoreTargets();
            reportBack();
        }
    }
}

// Checks the tables in a fixed order and stops at the first match; an unknown id returns without
// graphChanged. Records are moved out under the lock and their proxies destroyed after it.
void LoopGraphCache::onGlobalRemove(std::uint32_t id)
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
            // Only streams are handed to forgetStream; removing a sink asks for a relink instead.
            if (node->kind == NodeKind::Stream)
                forgetStream(*node);
            relink = node->kind == NodeKind::Sink;
        } else if (auto it = clients.find(id); it != clients.end()) {
            bound = std::move(it->second);
            clients.erase(it);
            // The client's process record is erased only when no stream node or other client still
            // maps to that pid.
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
            // The relink test runs before the erase, while the port's node can still be looked up.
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
        // The listener is removed before the proxy is destroyed, so no event can reach the record,
        // which is freed when this scope ends.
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

void LoopGraphCache::graphChanged()
{
    // Every call wakes waitFor at once, so a main-thread wait never sits out the coalescing delay.
    cacheChanged.notify_all();
    // While notificationPending is already true, later calls post nothing. For example, three
    // events 5 ms apart give one deliverNotifications, posted 15 ms after the first.
    if (notificationPending.exchange(true))
        return;
    // The weak pointer means nothing runs if the hardware is destroyed before the delay ends.
    MainQueue::postAfter(kCoalesceDelay, [weak = weak_from_this()] {
        if (const std::shared_ptr<Impl> impl = weak.lock())
            impl->deliverNotifications();
    });
}

// Lookups.

NodeRecord* LoopGraphCache::nodeByObject(AudioObjectID id) const
{
    // A linear scan over every node; nullptr when no node has that object id.
    for (const auto& [globalID, node] : nodes) {
        if (node->objectID == id)
            return node.get();
    }
    return nullptr;
}

NodeRecord* LoopGraphCache::nodeByName(const std::string& name, NodeKind kind) const
{
    for (const auto& [globalID, node] : nodes) {
        // Both kind and node.name must match, and the first match found is returned.
        if (node->kind == kind && value(node->props, PW_KEY_NODE_NAME) == name)
            return node.get();
    }
    return nullptr;
}

const Properties* LoopGraphCache::clientOf(const NodeRecord& node) const
{
    // A node without client.id parses as 0, which is looked up like any other id.
    const auto client =
        clients.find(std::uint32_t(std::strtoul(value(node.props, PW_KEY_CLIENT_ID).c_str(), nullptr, 10)));
    return client == clients.end() ? nullptr : &client->second->props;
}

bool LoopGraphCache::streamDescribed(const NodeRecord& stream) const
{
    // A stream counts as described once its own info has come. If it names a client, that client
    // must also be cached and described; with no client id, the stream's own info is enough.
    if (!stream.described)
        return false;
    const std::string id = value(stream.props, PW_KEY_CLIENT_ID);
    if (id.empty())
        return true;
    const auto client = clients.find(std::uint32_t(std::strtoul(id.c_str(), nullptr, 10)));
    return client != clients.end() && client->second->described;
}

const Properties* LoopGraphCache::deviceOf(const NodeRecord& node) const
{
    const std::string id = value(node.props, PW_KEY_DEVICE_ID);
    // Without device.id there is no lookup; an id that is not cached also gives nullptr.
    if (id.empty())
        return nullptr;
    const auto device = devices.find(std::uint32_t(std::strtoul(id.c_str(), nullptr, 10)));
    return device == devices.end() ? nullptr : &device->second->props;
}

std::optional<std::string> LoopGraphCache::defaultSinkName() const
{
    if (!defaultMetadata)
        return std::nullopt;
    const auto subject = defaultMetadata->entries.find(PW_ID_CORE);
    if (subject == defaultMetadata->entries.end())
        return std::nullopt;
    const auto entry = subject->second.find("default.audio.sink");
    if (entry == subject->second.end())
        return std::nullopt;
    // The value is JSON such as {"name": "x"}. Invalid JSON, or an empty or missing name, gives
    // nullopt.
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(entry->second));
    const QString name = json.object().value(QStringLiteral("name")).toString();
    if (name.isEmpty())
        return std::nullopt;
    return name.toStdString();
}

double LoopGraphCache::graphRate() const
{
    if (settingsMetadata) {
        const auto subject = settingsMetadata->entries.find(PW_ID_CORE);
        if (subject != settingsMetadata->entries.end()) {
            // clock.force-rate wins over clock.rate. An unset, zero or unparsable value (atof
            // answers 0) falls through, and the end result falls back to 48000.
            for (const char* key : {"clock.force-rate", "clock.rate"}) {
                const auto entry = subject->second.find(key);
                const double rate = entry == subject->second.end() ? 0 : std::atof(entry->second.c_str());
                if (rate > 0)
                    return rate;
            }
        }
    }
    return 48000;
}

std::vector<double> LoopGraphCache::allowedRates() const
{
    std::vector<double> rates;
    if (settingsMetadata) {
        const auto subject = settingsMetadata->entries.find(PW_ID_CORE);
        if (subject != settingsMetadata->entries.end()) {
            const auto entry = subject->second.find("clock.allowed-rates");
            if (entry != subject->second.end())
                rates = numbersIn(entry->second);
        }
    }
    // The current rate is always in the list. With allowed rates "[ 44100 48000 ]" and a forced
    // 96000, the answer is {44100, 48000, 96000}; with no settings metadata it is {48000}.
    const double current = graphRate();
    if (std::find(rates.begin(), rates.end(), current) == rates.end())
        rates.push_back(current);
    std::sort(rates.begin(), rates.end());
    return rates;
}

ProcessRecord* LoopGraphCache::processByObject(AudioObjectID id) const
{
    for (const auto& [pid, process] : processes) {
        if (process.objectID == id)
            return const_cast<ProcessRecord*>(&process);
    }
    return nullptr;
}

bool LoopGraphCache::processRunsOutput(std::int32_t pid) const
{
    for (const auto& [id, node] : nodes) {
        // True only when a stream node of this pid is in the running state; idle or suspended
        // streams do not count.
        if (node->kind == NodeKind::Stream && node->pid == pid && node->state == PW_NODE_STATE_RUNNING)
            return true;
    }
    return false;
}

std::string LoopGraphCache::positionOf(const PortRecord& port)
{
    // The audio channel name is preferred; a port without one is placed by its port name.
    return port.channel.empty() ? port.name : port.channel;
}

std::vector<std::string> LoopGraphCache::playbackPositions(const NodeRecord& sink) const
{
    std::vector<std::string> positions;
    for (const auto& [id, port] : ports) {
        // Only input ports that are not monitors count, in the order the port table yields them.
        if (port.nodeID == sink.globalID && !port.isOutput && !port.isMonitor)
            positions.push_back(positionOf(port));
    }
    return positions;
}

bool LoopGraphCache::isDevicePlayback(const PortRecord& port) const
{
    const auto node = nodes.find(port.nodeID);
    // The port counts only when its node is cached and is a Sink, so ports of unknown nodes never
    // trigger a relink.
    return !port.isOutput && !port.isMonitor && node != nodes.end() && node->second->kind == NodeKind::Sink;
}

void LoopGraphCache::forgetProcessIfGone(std::int32_t pid)
{
    // Pid 0 and pids with no process record return at once. Otherwise the record is kept while any
    // stream node or client still maps to the pid.
    if (pid == 0 || !processes.count(pid))
        return;
    for (const auto& [id, node] : nodes) {
        if (node->kind == NodeKind::Stream && node->pid == pid)
            return;
    }
    for (const auto& [id, client] : clients) {
        if (streamProcessID(&client->props, {}) == pid)
            return;
    }
    processes.erase(pid);
}

} // namespace pipewire
