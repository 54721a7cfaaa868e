// SPDX-License-Identifier: GPL-3.0-or-later
// Where an aggregate plays, and what it hears. Its filter's outputs are linked to every sub-device
// that is present; a sub-device that goes away takes its links with it and the aggregate plays on
// the rest. With none left it plays on the default output meanwhile, so the application is still
// heard at the level set instead of falling silent, and a sub-device that comes back under its
// name is linked again and takes the sound off the default. A link someone else removes is made
// again, the taps' inputs as the outputs; a tap whose input cannot be kept linked is given up, so
// its application plays natively instead of not at all. Only links change: no node is made or
// rebuilt for this.
#include "LoopAggregateLinks.h"
#include "PortBufferCheck.h"
#include "StereoChannelMap.h"

#include "platform/coreaudio/CoreAudio.h"

#include <QLoggingCategory>

#include <algorithm>
#include <set>
#include <thread>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcPipeWire)

namespace pipewire {

using namespace coreaudio;

namespace {

// Loop thread: a link of ours is gone (or never came): the aggregate links again what it misses.
void linkLost(LinkRecord* link)
{
    auto* impl = *static_cast<LoopAggregateLinks**>(pw_proxy_get_user_data(link->proxy));
    {
        std::lock_guard lock(impl->mutex);
        link->lost = true;
        impl->graphChanged();
    }
    impl->relinkSoon();
}

const pw_link_events linkEvents = [] {
    pw_link_events events{};
    events.version = PW_VERSION_LINK_EVENTS;
    events.info = [](void* data, const pw_link_info* info) {
        auto* link = static_cast<LinkRecord*>(data);
        auto* impl = *static_cast<LoopAggregateLinks**>(pw_proxy_get_user_data(link->proxy));
        bool nowActive = false;
        {
            std::lock_guard lock(impl->mutex);
            nowActive = info->state == PW_LINK_STATE_ACTIVE && link->state != PW_LINK_STATE_ACTIVE;
            link->state = info->state;
            impl->graphChanged();
        }
        // A device's link that now carries audio lets the links it replaces go.
        if (nowActive && link->toDevice)
            impl->relinkSoon();
        if (info->state == PW_LINK_STATE_ERROR) {
            qCWarning(lcPipeWire).noquote()
                << QStringLiteral("link failed: %1").arg(QString::fromUtf8(info->error ? info->error : ""));
            linkLost(link);
        }
    };
    return events;
}();

// A link removed by someone else (a patchbay, a policy): its proxy hears that the global went.
const pw_proxy_events linkProxyEvents = [] {
    pw_proxy_events events{};
    events.version = PW_VERSION_PROXY_EVENTS;
    events.removed = [](void* data) { linkLost(static_cast<LinkRecord*>(data)); };
    return events;
}();

// More cuts than this within a second: something keeps taking the link away, or the daemon will
// not make it; the tap is given up rather than fought over.
constexpr std::size_t kInputCutsPerSecond = 4;

using PortPair = std::pair<std::uint32_t, std::uint32_t>; // output port, input port

const pw_filter_events filterEvents = [] {
    pw_filter_events events{};
    events.version = PW_VERSION_FILTER_EVENTS;
    events.process = processAggregate;
    events.add_buffer = [](void* data, void*, pw_buffer* buffer) {
        PortBufferCheck::added(buffer);
        if (!PortBufferCheck::usable(buffer))
            qCWarning(lcPipeWire).noquote()
                << QStringLiteral("a port buffer of %1 is not mapped whole; the port stays silent until its "
                                  "buffers are negotiated again")
                       .arg(QString::fromStdString(static_cast<AggregateRecord*>(data)->filterName));
    };
    events.remove_buffer = [](void*, void*, pw_buffer* buffer) { PortBufferCheck::removed(buffer); };
    events.state_changed = [](void* data, pw_filter_state, pw_filter_state state, const char* error) {
        auto* aggregate = static_cast<AggregateRecord*>(data);
        auto* impl = aggregate->owner;
        std::lock_guard lock(impl->mutex);
        if (state == PW_FILTER_STATE_ERROR) {
            aggregate->failed = true;
            qCWarning(lcPipeWire).noquote()
                << QStringLiteral("aggregate filter failed: %1").arg(QString::fromUtf8(error ? error : ""));
        } else if (state == PW_FILTER_STATE_PAUSED || state == PW_FILTER_STATE_STREAMING) {
            aggregate->filterNodeID = pw_filter_get_node_id(aggregate->filter);
        }
        impl->graphChanged();
        // Its ports may have shown before its node id was known.
        impl->relinkSoon();
    };
    return events;
}();

} // namespace

pw_proxy* LoopAggregateLinks::linkPorts(const PortRecord& from, const PortRecord& to,
                                        AggregateRecord& aggregate, bool toDevice)
{
    pw_properties* props = pw_properties_new(PW_KEY_OBJECT_LINGER, "false", nullptr);
    pw_properties_setf(props, PW_KEY_LINK_OUTPUT_NODE, "%u", from.nodeID);
    pw_properties_setf(props, PW_KEY_LINK_OUTPUT_PORT, "%u", from.globalID);
    pw_properties_setf(props, PW_KEY_LINK_INPUT_NODE, "%u", to.nodeID);
    pw_properties_setf(props, PW_KEY_LINK_INPUT_PORT, "%u", to.globalID);
    auto* proxy = static_cast<pw_proxy*>(pw_core_create_object(core, "link-factory", PW_TYPE_INTERFACE_Link,
                                                               PW_VERSION_LINK, &props->dict, sizeof(void*)));
    pw_properties_free(props);
    if (!proxy)
        return nullptr;
    *static_cast<LoopAggregateLinks**>(pw_proxy_get_user_data(proxy)) = this;
    auto link = std::make_unique<LinkRecord>();
    link->proxy = proxy;
    link->outputPort = from.globalID;
    link->inputPort = to.globalID;
    link->toDevice = toDevice;
    pw_link_add_listener(reinterpret_cast<pw_link*>(proxy), &link->listener, &linkEvents, link.get());
    pw_proxy_add_listener(proxy, &link->proxyListener, &linkProxyEvents, link.get());
    std::lock_guard lock(mutex);
    aggregate.links.push_back(std::move(link));
    return proxy;
}

const PortRecord* LoopAggregateLinks::filterPort(const AggregateRecord& aggregate,
                                                 const std::string& name) const
{
    for (const auto& [id, port] : ports) {
        if (port.nodeID == aggregate.filterNodeID && port.name == name)
            return &port;
    }
    return nullptr;
}

bool LoopAggregateLinks::linkOutputs(AggregateRecord& aggregate)
{
    std::vector<std::pair<PortRecord, PortRecord>> missing;
    std::vector<std::unique_ptr<LinkRecord>> stale;
    {
        std::lock_guard lock(mutex);
        if (aggregate.failed || !aggregate.filter || aggregate.filterNodeID == 0 ||
            aggregate.positions.empty())
            return false;
        auto playsOn = [&](const NodeRecord* sink) { return sink && !playbackPositions(*sink).empty(); };
        std::vector<const NodeRecord*> targets;
        for (const std::string& name : aggregate.subDeviceNames) {
            if (const NodeRecord* sub = nodeByName(name, NodeKind::Sink); playsOn(sub))
                targets.push_back(sub);
        }
        if (targets.empty()) {
            const std::optional<std::string> name = defaultSinkName();
            const NodeRecord* fallback =
                name && name->rfind(kPrivateSinkPrefix, 0) != 0 ? nodeByName(*name, NodeKind::Sink) : nullptr;
            if (playsOn(fallback))
                targets.push_back(fallback);
        }

        // Each device's channels play the side of the stereo signal its layout gives them.
        std::vector<std::pair<PortRecord, PortRecord>> wanted;
        const std::string& left = aggregate.positions.front();
        const std::string& right = aggregate.positions.size() > 1 ? aggregate.positions[1] : left;
        for (const NodeRecord* sub : targets) {
            const std::vector<std::string> subPositions = playbackPositions(*sub);
            for (const auto& [id, port] : ports) {
                if (port.nodeID != sub->globalID || port.isOutput || port.isMonitor)
                    continue;
                const StereoChannelMap::Side side = StereoChannelMap::sideOf(positionOf(port), subPositions);
                if (side == StereoChannelMap::Side::none)
                    continue;
                if (const PortRecord* out =
                        filterPort(aggregate, "out_" + (side == StereoChannelMap::Side::left ? left : right)))
                    wanted.push_back({*out, port});
            }
        }

        std::set<PortPair> wantedIDs;
        for (const auto& [from, to] : wanted)
            wantedIDs.insert({from.globalID, to.globalID});
        // A link to a device no longer wanted stays until every wanted link carries audio: the
        // application moves from one device to the other without a cycle on neither.
        bool wantedPlays = true;
        std::set<PortPair> linked;
        for (const auto& link : aggregate.links) {
            const PortPair ports{link->outputPort, link->inputPort};
            if (link->toDevice && !link->lost && wantedIDs.count(ports)) {
                linked.insert(ports);
                wantedPlays = wantedPlays && link->state == PW_LINK_STATE_ACTIVE;
            }
        }
        for (const auto& pair : wanted) {
            if (!linked.count({pair.first.globalID, pair.second.globalID})) {
                missing.push_back(pair);
                wantedPlays = false;
            }
        }
        for (auto it = aggregate.links.begin(); it != aggregate.links.end();) {
            const PortPair ports{(*it)->outputPort, (*it)->inputPort};
            const bool unwanted = !wantedIDs.count(ports);
            if ((*it)->toDevice && ((*it)->lost || (unwanted && (wantedPlays || wanted.empty())))) {
                stale.push_back(std::move(*it));
                it = aggregate.links.erase(it);
            } else {
                ++it;
            }
        }
    }
    // A link whose port went was destroyed with it by the daemon; destroying our proxy of it
    // only frees the proxy.
    for (auto& link : stale)
        destroyLink(*link);
    bool linked = true;
    for (const auto& [from, to] : missing)
        linked = linkPorts(from, to, aggregate, true) && linked;
    return linked;
}

bool LoopAggregateLinks::linkInputs(AggregateRecord& aggregate, int* cut)
{
    std::vector<std::pair<PortRecord, PortRecord>> missing;
    std::vector<std::unique_ptr<LinkRecord>> stale;
    {
        std::lock_guard lock(mutex);
        if (aggregate.failed || !aggregate.filter || aggregate.filterNodeID == 0)
            return false;
        std::set<PortPair> wanted;
        for (std::size_t k = 0; k < aggregate.taps.size(); ++k) {
            const auto tap = taps.find(aggregate.taps[k]);
            if (tap == taps.end() || !tap->second->ready || tap->second->givenUp)
                continue;
            for (const auto& [id, port] : ports) {
                if (port.nodeID != tap->second->sinkGlobalID || !port.isMonitor)
                    continue;
                if (const PortRecord* in =
                        filterPort(aggregate, "tap" + std::to_string(k) + "_" + port.channel)) {
                    wanted.insert({port.globalID, in->globalID});
                    missing.push_back({port, *in});
                }
            }
        }
        std::set<PortPair> linked;
        for (auto it = aggregate.links.begin(); it != aggregate.links.end();) {
            const PortPair pair{(*it)->outputPort, (*it)->inputPort};
            if (!(*it)->toDevice && ((*it)->lost || !wanted.count(pair))) {
                if (cut && (*it)->lost && wanted.count(pair))
                    ++*cut;
                stale.push_back(std::move(*it));
                it = aggregate.links.erase(it);
            } else {
                if (!(*it)->toDevice)
                    linked.insert(pair);
                ++it;
            }
        }
        std::erase_if(missing, [&](const auto& pair) {
            return linked.count({pair.first.globalID, pair.second.globalID}) > 0;
        });
    }
    for (auto& link : stale)
        destroyLink(*link);
    bool asked = true;
    for (const auto& [from, to] : missing)
        asked = linkPorts(from, to, aggregate, false) && asked;
    return asked;
}

void LoopAggregateLinks::inputsCut(AggregateRecord& aggregate, int cut)
{
    const auto now = std::chrono::steady_clock::now();
    std::erase_if(aggregate.inputCuts, [&](auto at) { return now - at > std::chrono::seconds(1); });
    aggregate.inputCuts.insert(aggregate.inputCuts.end(), std::size_t(cut), now);
    if (aggregate.inputCuts.size() <= kInputCutsPerSecond) {
        qCWarning(lcPipeWire).noquote()
            << QStringLiteral("the input of %1 was unlinked; linked again").arg(aggregate.name);
        return;
    }
    qCWarning(lcPipeWire).noquote()
        << QStringLiteral("the input of %1 keeps being unlinked; its application plays on its own device")
               .arg(aggregate.name);
    std::vector<TapRecord*> given;
    {
        std::lock_guard lock(mutex);
        for (AudioObjectID id : aggregate.taps) {
            if (const auto tap = taps.find(id); tap != taps.end() && !tap->second->givenUp) {
                tap->second->givenUp = true;
                given.push_back(tap->second.get());
            }
        }
    }
    for (TapRecord* tap : given)
        giveStreamsBackLocked(*tap);
    linkInputs(aggregate); // drops the links left: nothing is linked to a tap given up
}

void LoopAggregateLinks::destroyLink(LinkRecord& link)
{
    spa_hook_remove(&link.listener);
    spa_hook_remove(&link.proxyListener);
    pw_proxy_destroy(link.proxy);
}

bool LoopAggregateLinks::isOurs(std::uint32_t nodeID) const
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

void LoopAggregateLinks::relinkSoon()
{
    if (relinkEvent)
        pw_loop_signal_event(pw_thread_loop_get_loop(loop), relinkEvent);
}

void LoopAggregateLinks::relinkAggregates()
{
    std::vector<std::shared_ptr<AggregateRecord>> live;
    {
        std::lock_guard lock(mutex);
        if (connectionLost)
            return;
        for (const auto& [id, aggregate] : aggregates)
            live.push_back(aggregate);
    }
    for (const auto& aggregate : live) {
        linkOutputs(*aggregate);
        int cut = 0;
        linkInputs(*aggregate, &cut);
        if (cut > 0)
            inputsCut(*aggregate, cut);
    }
}

// Their filters.

bool LoopAggregateLinks::unlinkInputsLocked(AggregateRecord& aggregate)
{
    std::vector<std::unique_ptr<LinkRecord>> inputs;
    {
        std::lock_guard lock(mutex);
        for (auto it = aggregate.links.begin(); it != aggregate.links.end();) {
            if (!(*it)->toDevice) {
                inputs.push_back(std::move(*it));
                it = aggregate.links.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& link : inputs)
        destroyLink(*link);
    return !inputs.empty();
}

void LoopAggregateLinks::syncAnswered(int seq)
{
    bool answered = false;
    for (auto it = filtersAfterSync.begin(); it != filtersAfterSync.end();) {
        if (it->first != seq) {
            ++it;
            continue;
        }
        filtersAnswered.insert(filtersAnswered.end(), it->second.begin(), it->second.end());
        it = filtersAfterSync.erase(it);
        answered = true;
    }
    if (answered && releaseEvent)
        pw_loop_signal_event(pw_thread_loop_get_loop(loop), releaseEvent);
}

void LoopAggregateLinks::releaseAnsweredFilters()
{
    for (auto& aggregate : std::exchange(filtersAnswered, {}))
        releaseAggregateLocked(*aggregate);
}

bool LoopAggregateLinks::makeFilter(AggregateRecord& aggregate)
{
    aggregate.filter = pw_filter_new(
        core, aggregate.filterName.c_str(),
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Filter", PW_KEY_MEDIA_ROLE,
                          "DSP", PW_KEY_NODE_NAME, aggregate.filterName.c_str(), PW_KEY_NODE_DESCRIPTION,
                          aggregate.name.toUtf8().constData(), PW_KEY_NODE_AUTOCONNECT, "false",
                          PW_KEY_NODE_ALWAYS_PROCESS, "true", nullptr));
    if (!aggregate.filter)
        return false;
    {
        std::lock_guard lock(mutex);
        aggregate.failed = false;
        aggregate.filterNodeID = 0;
    }
    if (aggregate.silence.empty()) {
        aggregate.silence.assign(kMaxQuantum, 0.0f);
        aggregate.discard.assign(kMaxQuantum, 0.0f);
    }
    pw_filter_add_listener(aggregate.filter, &aggregate.filterListener, &filterEvents, &aggregate);
    auto addPort = [&](pw_direction direction, const std::string& name, const std::string& channel) {
        return pw_filter_add_port(aggregate.filter, direction, PW_FILTER_PORT_FLAG_MAP_BUFFERS, 0,
                                  pw_properties_new(PW_KEY_FORMAT_DSP, "32 bit float mono audio",
                                                    PW_KEY_PORT_NAME, name.c_str(), PW_KEY_AUDIO_CHANNEL,
                                                    channel.c_str(), nullptr),
                                  nullptr, 0);
    };
    // The ports of a filter the last connection took with it are gone with it.
    aggregate.inputPorts.clear();
    aggregate.outputPorts.clear();
    for (std::size_t k = 0; k < aggregate.taps.size(); ++k) {
        for (const char* channel : {"FL", "FR"})
            aggregate.inputPorts.push_back(
                addPort(PW_DIRECTION_INPUT, "tap" + std::to_string(k) + "_" + channel, channel));
    }
    for (const std::string& position : aggregate.positions)
        aggregate.outputPorts.push_back(addPort(PW_DIRECTION_OUTPUT, "out_" + position, position));
    aggregate.cycleBuffers.assign(aggregate.inputPorts.size() + aggregate.outputPorts.size(), nullptr);
    if (pw_filter_connect(aggregate.filter, PW_FILTER_FLAG_RT_PROCESS, nullptr, 0) != 0) {
        releaseAggregateLocked(aggregate);
        return false;
    }
    return true;
}

void LoopAggregateLinks::askForFilter(const std::shared_ptr<AggregateRecord>& aggregate)
{
    filtersAsked.push_back(aggregate);
    if (makeEvent)
        pw_loop_signal_event(pw_thread_loop_get_loop(loop), makeEvent);
}

void LoopAggregateLinks::makeAskedFilters()
{
    // An aggregate destroyed meanwhile gets none: a destroy takes only `mutex`, but what it retired
    // is taken down under the loop lock, which this turn holds, so a filter made here for it goes
    // with the rest of it.
    std::vector<std::shared_ptr<AggregateRecord>> asked;
    {
        std::lock_guard lock(mutex);
        for (const auto& weak : std::exchange(filtersAsked, {})) {
            const std::shared_ptr<AggregateRecord> aggregate = weak.lock();
            const auto live = aggregate ? aggregates.find(aggregate->id) : aggregates.end();
            if (live != aggregates.end() && live->second == aggregate && !aggregate->filter)
                asked.push_back(aggregate);
        }
        // A connection lost meanwhile: the next one makes every aggregate's filter again.
        if (!core || connectionLost)
            return;
    }
    for (const auto& aggregate : asked) {
        if (!makeFilter(*aggregate)) {
            std::lock_guard lock(mutex);
            aggregate->failed = true;
            graphChanged();
        }
    }
}

bool LoopAggregateLinks::takeOverRetiredFilter(const AggregateRecord& wanted)
{
    // The taps' sinks were handed over from taps destroyed in this turn: a filter of theirs that
    // reads exactly those sinks, with the outputs the new one would have, goes on reading them and
    // only changes devices. Nothing on its input side changes, and the application is heard on the
    // new device as soon as the filter's new links are up, with no filter to build.
    auto handedOver = [&](AudioObjectID retiredID, AudioObjectID newID) {
        const auto tap = taps.find(newID);
        const auto retired = std::find_if(retiredTaps.begin(), retiredTaps.end(),
                                          [&](const auto& candidate) { return candidate->id == retiredID; });
        return tap != taps.end() && retired != retiredTaps.end() && !(*retired)->proxy &&
               (*retired)->sinkName == tap->second->sinkName;
    };
    for (auto it = retiredAggregates.begin(); it != retiredAggregates.end(); ++it) {
        AggregateRecord& retired = **it;
        if (!retired.filter || retired.failed || retired.positions != wanted.positions ||
            retired.taps.size() != wanted.taps.size())
            continue;
        bool same = true;
        for (std::size_t k = 0; k < wanted.taps.size() && same; ++k)
            same = handedOver(retired.taps[k], wanted.taps[k]);
        if (!same)
            continue;
        std::shared_ptr<AggregateRecord> kept = std::move(*it);
        retiredAggregates.erase(it);
        kept->id = wanted.id;
        kept->uid = wanted.uid;
        kept->name = wanted.name;
        kept->isPrivate = wanted.isPrivate;
        kept->taps = wanted.taps;
        kept->subDeviceNames = wanted.subDeviceNames;
        kept->outputStreamID = wanted.outputStreamID;
        kept->inputStreamID = wanted.inputStreamID;
        aggregates[kept->id] = std::move(kept);
        graphChanged();
        relinkSoon();
        return true;
    }
    return false;
}

void LoopAggregateLinks::stopAllProcs(AggregateRecord& aggregate)
{
    // Nothing is freed while the data thread may still be inside a cycle that picked it up: the
    // cycle marks itself before it loads the running proc (both sequentially consistent), so once
    // the slot is cleared and the mark is down, no cycle can reach the old proc any more.
    aggregate.running.store(nullptr);
    while (aggregate.inCycle.load())
        std::this_thread::yield();
}

void LoopAggregateLinks::releaseAggregateLocked(AggregateRecord& aggregate)
{
    stopAllProcs(aggregate);
    std::vector<std::unique_ptr<LinkRecord>> links;
    {
        std::lock_guard lock(mutex);
        links = std::move(aggregate.links);
        aggregate.links.clear();
    }
    for (auto& link : links)
        destroyLink(*link);
    if (aggregate.filter) {
        spa_hook_remove(&aggregate.filterListener);
        pw_filter_destroy(aggregate.filter); // its ports, and with them every link, go too
        aggregate.filter = nullptr;
    }
}

bool LoopAggregateLinks::tapInputFlows(AudioObjectID tap) const
{
    const std::uint64_t now = AudioGetCurrentHostTime();
    for (const auto& [id, aggregate] : aggregates) {
        for (std::size_t k = 0; k < aggregate->taps.size() && k < aggregate->tapInputHostTime.size(); ++k) {
            if (aggregate->taps[k] != tap)
                continue;
            const std::uint64_t last = aggregate->tapInputHostTime[k].load(std::memory_order_relaxed);
            if (last != 0 && now - std::min(now, last) < kInputFlowWindowNanoseconds)
                return true;
        }
    }
    return false;
}

bool LoopAggregateLinks::aggregateAlive(const AggregateRecord& aggregate) const
{
    // Alive from its creation until the daemon refuses it or a sink it reads: the loop thread
    // links it as the graph shows its ports, and nobody waits for that (see Backend.h).
    if (aggregate.failed)
        return false;
    for (AudioObjectID id : aggregate.taps) {
        const auto tap = taps.find(id);
        if (tap != taps.end() && tap->second->refused)
            return false;
    }
    return true;
}

} // namespace pipewire
