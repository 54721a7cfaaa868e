// SPDX-License-Identifier: GPL-3.0-or-later
// Where an aggregate plays. Its filter's outputs are linked to every sub-device that is present; a
// sub-device that goes away takes its links with it and the aggregate plays on the rest. With none
// left it plays on the default output meanwhile, so the application is still heard at the level
// set instead of falling silent, and a sub-device that comes back under its name is linked again
// and takes the sound off the default. Only links change: no node is made or rebuilt for this.
#include "PipeWireAudioHardware_p.h"
#include "StereoChannelMap.h"

#include <QLoggingCategory>

#include <set>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcPipeWire)

namespace pipewire {

namespace {

// Every link proxy shares these events. The info callback finds the Impl through the proxy's user
// data, which linkPorts fills in before it adds the listener. It records the link's state under
// the mutex and calls graphChanged, so a link that fails or comes up is seen by the readers of the
// graph.
const pw_link_events linkEvents = [] {
    pw_link_events events{};
    events.version = PW_VERSION_LINK_EVENTS;
    events.info = [](void* data, const pw_link_info* info) {
        auto* link = static_cast<LinkRecord*>(data);
        auto* impl = *static_cast<PipeWireAudioHardware::Impl**>(pw_proxy_get_user_data(link->proxy));
        std::lock_guard lock(impl->mutex);
        link->state = info->state;
        if (info->state == PW_LINK_STATE_ERROR)
            qCWarning(lcPipeWire).noquote()
                << QStringLiteral("link failed: %1").arg(QString::fromUtf8(info->error ? info->error : ""));
        impl->graphChanged();
    };
    return events;
}();

using PortPair = std::pair<std::uint32_t, std::uint32_t>; // output port, input port

} // namespace

pw_proxy* PipeWireAudioHardware::Impl::linkPorts(const PortRecord& from, const PortRecord& to,
                                                 AggregateRecord& aggregate, bool toDevice)
{
    // With object.linger set to false, the link does not outlive the client that made it, so its
    // lifetime follows this connection.
    pw_properties* props = pw_properties_new(PW_KEY_OBJECT_LINGER, "false", nullptr);
    pw_properties_setf(props, PW_KEY_LINK_OUTPUT_NODE, "%u", from.nodeID);
    pw_properties_setf(props, PW_KEY_LINK_OUTPUT_PORT, "%u", from.globalID);
    pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", to.nodeID);
    pw_properties_setf(props, PW_KEY_LINK_INPUT_PORT, "%u", to.globalID);
    auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(
        core, "link-factory", PW_TYPE_INTERFACE_Link, PW_VERSION_LINK, &props->dict, sizeof(void*)));
    pw_properties_free(props);
    // On failure nothing is recorded, and the nullptr makes the callers' && accumulation report
    // false.
    if (!proxy)
        return nullptr;
    *static_cast<PipeWireAudioHardware::Impl**>(pw_proxy_get_user_data(proxy)) = this;
    auto link = std::make_unique<LinkRecord>();
    link->proxy = proxy;
    link->outputPort = from.globalID;
    link->inputPort = to.globalID;
    link->toDevice = toDevice;
    // The listener's data is the LinkRecord, which aggregate.links owns. Its hook must be removed
    // before the record is freed, as linkOutputs does for stale links.
    pw_link_add_listener(reinterpret_cast<pw_link*>(proxy), &link->listener, &linkEvents, link.get());
    // Only the push_back is done under the mutex. linkOutputs and linkInputs release the mutex
    // before calling here, because this function takes it itself.
    std::lock_guard lock(mutex);
    aggregate.links.push_back(std::move(link));
    return proxy;
}

// This is a linear scan for the filter node's port with that exact name. The pointer points into
// ports, so callers keep a copy of the record rather than the pointer.
const PortRecord* PipeWireAudioHardware::Impl::filterPort(const AggregateRecord& aggregate,
                                                          const std::string& name) const
{
    for (const auto& [id, port] : ports) {
        if (port.nodeID == aggregate.filterNodeID && port.name == name)
            return &port;
    }
    return nullptr;
}

// The wanted links run from the filter's outputs to every sub-device that plays, or else to the
// default sink. The function drops device links that are no longer wanted and creates the missing
// ones. It returns false if the aggregate cannot be linked or if any link creation failed.
bool PipeWireAudioHardware::Impl::linkOutputs(AggregateRecord& aggregate)
{
    std::vector<std::pair<PortRecord, PortRecord>> missing;
    std::vector<std::unique_ptr<LinkRecord>> stale;
    {
        std::lock_guard lock(mutex);
        // An aggregate that failed, or has no filter, no filter node or no positions, is left with
        // its links untouched.
        if (aggregate.failed || !aggregate.filter || aggregate.filterNodeID == 0 || aggregate.positions.empty())
            return false;
        // A sink counts as a target only if it is found and has playback positions.
        auto playsOn = [&](const NodeRecord* sink) { return sink && !playbackPositions(*sink).empty(); };
        std::vector<const NodeRecord*> targets;
        for (const std::string& name : aggregate.subDeviceNames) {
            if (const NodeRecord* sub = nodeByName(name, NodeKind::Sink); playsOn(sub))
                targets.push_back(sub);
        }
        // The fallback is used only when no sub-device plays. A default sink whose name starts
        // with the private prefix is skipped, so the aggregate never plays into one of this
        // backend's own sinks.
        if (targets.empty()) {
            const std::optional<std::string> name = defaultSinkName();
            const NodeRecord* fallback =
                name && name->rfind(kPrivateSinkPrefix, 0) != 0 ? nodeByName(*name, NodeKind::Sink) : nullptr;
            if (playsOn(fallback))
                targets.push_back(fallback);
        }

        // Each device's channels play the side of the stereo signal its layout gives them.
        std::vector<std::pair<PortRecord, PortRecord>> wanted;
        // The first position drives the left side and the second the right. For {"FL","FR"} the
        // filter ports are out_FL and out_FR; for a mono {"MONO"}, both sides use out_MONO.
        const std::string& left = aggregate.positions.front();
        const std::string& right = aggregate.positions.size() > 1 ? aggregate.positions[1] : left;
        for (const NodeRecord* sub : targets) {
            const std::vector<std::string> subPositions = playbackPositions(*sub);
            for (const auto& [id, port] : ports) {
                if (port.nodeID != sub->globalID || port.isOutput || port.isMonitor)
                    continue;
                // The device port's own position decides its side. Ports that map to neither side
                // get no link.
                const StereoChannelMap::Side side = StereoChannelMap::sideOf(positionOf(port), subPositions);
                if (side == StereoChannelMap::Side::none)
                    continue;
                if (const PortRecord* out =
                        filterPort(aggregate, "out_" + (side == StereoChannelMap::Side::left ? left : right)))
                    wanted.push_back({*out, port});
            }
        }

        // Wanted and existing links are compared by the global IDs of their port pairs.
        std::set<PortPair> wantedIDs;
        for (const auto& [from, to] : wanted)
            wantedIDs.insert({from.globalID, to.globalID});
        std::set<PortPair> linked;
        // Only device links can go stale. Links from a tap into the filter are kept here and just
        // recorded as linked.
        for (auto it = aggregate.links.begin(); it != aggregate.links.end();) {
            const PortPair ports{(*it)->outputPort, (*it)->inputPort};
            if ((*it)->toDevice && !wantedIDs.count(ports)) {
                // Stale links are moved out rather than destroyed, so the proxies are destroyed
                // after the mutex is released.
                stale.push_back(std::move(*it));
                it = aggregate.links.erase(it);
            } else {
                linked.insert(ports);
                ++it;
            }
        }
        for (const auto& pair : wanted) {
            if (!linked.count({pair.first.globalID, pair.second.globalID}))
                missing.push_back(pair);
        }
    }
    // A link whose port went was destroyed with it by the daemon; destroying our proxy of it
    // only frees the proxy.
    for (auto& link : stale) {
        // The hook is removed before the proxy is destroyed, so the info callback cannot reach a
        // freed LinkRecord.
        spa_hook_remove(&link->listener);
        pw_proxy_destroy(link->proxy);
    }
    bool linked = true;
    for (const auto& [from, to] : missing)
        linked = linkPorts(from, to, aggregate, true) && linked;
    return linked;
}

// Each ready tap's sink monitor ports are linked to the filter inputs named tap<k>_<channel>,
// where k is the tap's index in aggregate.taps. For example, channel FL of the second tap goes to
// tap1_FL. Links are only added here, never removed.
bool PipeWireAudioHardware::Impl::linkInputs(AggregateRecord& aggregate)
{
    std::vector<std::pair<PortRecord, PortRecord>> missing;
    {
        std::lock_guard lock(mutex);
        if (aggregate.failed || !aggregate.filter || aggregate.filterNodeID == 0)
            return false;
        std::set<PortPair> linked;
        for (const auto& link : aggregate.links) {
            if (!link->toDevice)
                linked.insert({link->outputPort, link->inputPort});
        }
        for (std::size_t k = 0; k < aggregate.taps.size(); ++k) {
            const auto tap = taps.find(aggregate.taps[k]);
            // A tap that is unknown or not yet ready is skipped, and is picked up at a later
            // relink.
            if (tap == taps.end() || !tap->second->ready)
                continue;
            for (const auto& [id, port] : ports) {
                if (port.nodeID != tap->second->sinkGlobalID || !port.isMonitor)
                    continue;
                const PortRecord* in = filterPort(aggregate, "tap" + std::to_string(k) + "_" + port.channel);
                if (in && !linked.count({port.globalID, in->globalID}))
                    missing.push_back({port, *in});
            }
        }
    }
    bool linked = true;
    for (const auto& [from, to] : missing)
        linked = linkPorts(from, to, aggregate, false) && linked;
    return linked;
}

// Node 0 never matches. Otherwise a node is ours if it is an aggregate's filter node or a tap's
// sink.
bool PipeWireAudioHardware::Impl::isOurs(std::uint32_t nodeID) const
{
    if (nodeID == 0)
        return false;
    for (const auto& [id, aggregate] : aggregates) {
        if (aggregate->filterNodeID == nodeID)
            return true;
    }
    for (const auto& [id, tap] : taps) {
        if (tap->sinkGlobalID == nodeID)
            return true;
    }
    return false;
}

bool PipeWireAudioHardware::Impl::isDevicePlayback(const PortRecord& port) const
{
    const auto node = nodes.find(port.nodeID);
    // A port plays on a device if it is an input, not a monitor, and belongs to a known sink node.
    return !port.isOutput && !port.isMonitor && node != nodes.end() && node->second->kind == NodeKind::Sink;
}

void PipeWireAudioHardware::Impl::relinkSoon()
{
    // Signalling the event makes the relink run on the loop thread. Before relinkEvent exists,
    // this does nothing.
    if (relinkEvent)
        pw_loop_signal_event(pw_thread_loop_get_loop(loop), relinkEvent);
}

void PipeWireAudioHardware::Impl::relinkAggregates()
{
    // The shared pointers are copied under the lock, so an aggregate removed meanwhile stays alive
    // while it is relinked without the mutex held.
    std::vector<std::shared_ptr<AggregateRecord>> live;
    {
        std::lock_guard lock(mutex);
        // While the connection is lost, nothing is relinked.
        if (connectionLost)
            return;
        for (const auto& [id, aggregate] : aggregates)
            live.push_back(aggregate);
    }
    for (const auto& aggregate : live) {
        linkInputs(*aggregate);
        linkOutputs(*aggregate);
    }
}

} // namespace pipewire
