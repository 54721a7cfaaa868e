// SPDX-License-Identifier: GPL-3.0-or-later
// Process taps and the streams they take. A process is listed once its first stream is fully
// described and lives until its last stream and client are gone. The loop thread moves a tapped
// process's new stream onto the tap's sink the moment the registry shows it, before the session
// manager links it anywhere else, so a tap never has to be rebuilt for a new stream.
#include "LoopTapRouter.h"
#include "StreamProcess.h"

#include <spa/utils/result.h>

#include <QLoggingCategory>

#include <algorithm>
#include <cstdlib>

Q_DECLARE_LOGGING_CATEGORY(lcPipeWire)

namespace pipewire {

namespace {

bool startsWithOurPrefix(const std::string& name)
{
    return name.rfind(kPrivateSinkPrefix, 0) == 0;
}

const pw_proxy_events sinkProxyEvents = [] {
    pw_proxy_events events{};
    events.version = PW_VERSION_PROXY_EVENTS;
    events.error = [](void* data, int, int res, const char* message) {
        auto* tap = static_cast<TapRecord*>(data);
        auto* impl = *static_cast<LoopTapRouter**>(pw_proxy_get_user_data(tap->proxy));
        qCWarning(lcPipeWire).noquote()
            << QStringLiteral("the tap sink %1 was refused: %2 (%3)")
                   .arg(QString::fromStdString(tap->sinkName), QString::fromUtf8(message ? message : ""),
                        QString::fromUtf8(spa_strerror(res)));
        std::lock_guard lock(impl->mutex);
        tap->refused = true;
        impl->graphChanged();
    };
    return events;
}();

} // namespace

TapRecord* LoopTapRouter::tapByUUID(const QUuid& uuid) const
{
    for (const auto& [id, tap] : taps) {
        if (tap->description.uuid == uuid)
            return tap.get();
    }
    return nullptr;
}

TapRecord* LoopTapRouter::tapOfProcess(std::int32_t pid) const
{
    const auto process = processes.find(pid);
    if (process == processes.end())
        return nullptr;
    auto taps_ = [&](TapRecord& tap) {
        const auto& tapped = tap.description.processes;
        return std::find(tapped.begin(), tapped.end(), process->second.objectID) != tapped.end();
    };
    for (const auto& [id, tap] : taps) {
        if (taps_(*tap))
            return tap.get();
    }
    // A tap destroyed in this turn still holds its processes until the turn ends.
    for (const auto& tap : retiredTaps) {
        if (taps_(*tap))
            return tap.get();
    }
    return nullptr;
}

ProcessFacts LoopTapRouter::factsOf(const ProcessRecord& process)
{
    return processFacts(&process.client, process.stream);
}

ProcessFacts LoopTapRouter::streamFacts(const NodeRecord& stream) const
{
    if (const auto process = processes.find(stream.pid); process != processes.end())
        return factsOf(process->second);
    // A stream whose node has not described itself yet already has its client's properties, which
    // name the application as the process will: waiting for the node's own would let the session
    // manager link it first now and then.
    return processFacts(clientOf(stream), stream.props);
}

bool LoopTapRouter::tapTakes(const TapRecord& tap, const NodeRecord& stream) const
{
    if (const auto process = processes.find(stream.pid); process != processes.end()) {
        const auto& tapped = tap.description.processes;
        if (std::find(tapped.begin(), tapped.end(), process->second.objectID) != tapped.end())
            return true;
    }
    return stream.pid != 0 && namesApplication(tap.description) &&
           belongsToApplication(streamFacts(stream), tap.description);
}

TapRecord* LoopTapRouter::tapOfStream(const NodeRecord& stream) const
{
    if (TapRecord* tap = tapOfProcess(stream.pid))
        return tap;
    // A new process of a tapped application (a player started for one sound, a helper, a renderer
    // started again) is the application's from its first buffer: the engine adds the process to
    // the tap at its next pass, and until then its streams play on the tap's sink all the same.
    auto keyed = [](const TapRecord& tap) {
        return namesApplication(tap.description) && !tap.sinkName.empty();
    };
    const bool anyKeyed =
        std::any_of(taps.begin(), taps.end(), [&](const auto& entry) { return keyed(*entry.second); }) ||
        std::any_of(retiredTaps.begin(), retiredTaps.end(), [&](const auto& tap) { return keyed(*tap); }) ||
        std::any_of(dormantTaps.begin(), dormantTaps.end(), [&](const auto& tap) { return keyed(*tap); });
    if (!anyKeyed || stream.pid == 0)
        return nullptr;
    const ProcessFacts facts = streamFacts(stream);
    for (const auto& [id, tap] : taps) {
        if (keyed(*tap) && belongsToApplication(facts, tap->description))
            return tap.get();
    }
    for (const auto* list : {&retiredTaps, &dormantTaps}) {
        for (const auto& tap : *list) {
            if (keyed(*tap) && tap->ready && belongsToApplication(facts, tap->description))
                return tap.get();
        }
    }
    return nullptr;
}

std::optional<std::string> LoopTapRouter::ownTarget(std::uint32_t stream) const
{
    if (!defaultMetadata)
        return std::nullopt;
    const auto subject = defaultMetadata->entries.find(stream);
    if (subject == defaultMetadata->entries.end())
        return std::nullopt;
    const auto it = subject->second.find("target.object");
    if (it == subject->second.end() || startsWithOurPrefix(it->second))
        return std::nullopt;
    return it->second;
}

void LoopTapRouter::moveStreamOnto(TapRecord& tap, std::uint32_t stream, std::optional<std::string> previous)
{
    tap.streams[stream] = std::move(previous);
    setMetadata(defaultMetadata.get(), stream, "target.object", nullptr, tap.sinkName.c_str());
}

void LoopTapRouter::trackStream(NodeRecord& stream)
{
    if (stream.kind != NodeKind::Stream)
        return;
    if (stream.pid == 0) {
        // A bridge client names its process only in its info, so the client must be described.
        const auto clientID = stream.props.find(PW_KEY_CLIENT_ID);
        const Properties* client = clientOf(stream);
        if (clientID != stream.props.end()) {
            const auto record =
                clients.find(std::uint32_t(std::strtoul(clientID->second.c_str(), nullptr, 10)));
            if (record == clients.end() || !record->second->described)
                return;
        }
        stream.pid = streamProcessID(client, stream.props);
        if (stream.pid == 0)
            return;
    }
    if (streamDescribed(stream) && !processes.count(stream.pid)) {
        ProcessRecord process;
        process.objectID = newID();
        process.pid = stream.pid;
        process.stream = stream.props;
        if (const Properties* client = clientOf(stream))
            process.client = *client;
        processes.emplace(stream.pid, std::move(process));
    }
    if (TapRecord* tap = tapOfStream(stream);
        tap && tap->ready && !tap->givenUp && !tap->streams.count(stream.globalID))
        moveStreamOnto(*tap, stream.globalID, ownTarget(stream.globalID));
}

void LoopTapRouter::forgetStream(const NodeRecord& stream)
{
    // A stream that ended is gone from the graph, and so is its metadata: writing its target
    // back would only draw an error from the daemon.
    for (auto& [id, tap] : taps)
        tap->streams.erase(stream.globalID);
    for (auto& tap : retiredTaps)
        tap->streams.erase(stream.globalID);
    forgetProcessIfGone(stream.pid);
}

// Their sinks.

void LoopTapRouter::listenToSink(TapRecord& tap)
{
    *static_cast<LoopTapRouter**>(pw_proxy_get_user_data(tap.proxy)) = this;
    pw_proxy_add_listener(tap.proxy, &tap.proxyListener, &sinkProxyEvents, &tap);
}

void LoopTapRouter::makeSink(TapRecord& tap)
{
    const std::string label =
        tap.description.name.isEmpty() ? std::string("Quillmere tap") : tap.description.name.toStdString();
    // The sink must never become a default (the lowest priorities), and must die with our
    // connection (not lingering), so a crash of ours leaves nothing behind. It carries our
    // application id: the session manager stores a sink's volumes under its application id
    // when it has one, else under its node name, and every tap's name is new, so without the
    // id each tap would leave an entry of its own in the user's stored state for good.
    pw_properties* props = pw_properties_new(
        SPA_KEY_FACTORY_NAME, "support.null-audio-sink", PW_KEY_NODE_NAME, tap.sinkName.c_str(),
        PW_KEY_NODE_DESCRIPTION, label.c_str(), PW_KEY_MEDIA_CLASS, "Audio/Sink", "audio.position", "FL,FR",
        PW_KEY_NODE_VIRTUAL, "true", PW_KEY_PRIORITY_SESSION, "1", PW_KEY_PRIORITY_DRIVER, "1",
        PW_KEY_OBJECT_LINGER, "false", "monitor.channel-volumes", "false", PW_KEY_APP_ID,
        "org.quillmere.Quillmere", nullptr);
    tap.proxy = static_cast<pw_proxy*>(pw_core_create_object(core, "adapter", PW_TYPE_INTERFACE_Node,
                                                             PW_VERSION_NODE, &props->dict, sizeof(void*)));
    pw_properties_free(props);
    {
        std::lock_guard lock(mutex);
        tap.refused = false;
        tap.ready = false;
        tap.sinkGlobalID = 0;
    }
    if (tap.proxy)
        listenToSink(tap);
}

void LoopTapRouter::sendStreamsToSink(TapRecord& tap)
{
    // Every stream the tap takes goes onto the sink: the session manager links each to the sink
    // its target names, and keeps doing so until the entry is cleared. From here on the loop
    // thread moves each new stream of theirs as it appears.
    for (const auto& [globalID, node] : nodes) {
        if (node->kind != NodeKind::Stream || node->pid == 0 || !tapTakes(tap, *node))
            continue;
        if (tap.streams.count(globalID))
            continue; // on the sink taken over already
        // Taken over from a tap destroyed in this turn: still where it was before either.
        std::optional<std::optional<std::string>> handedOver;
        for (auto* list : {&retiredTaps, &dormantTaps}) {
            for (auto& retired : *list) {
                if (const auto it = retired->streams.find(globalID); it != retired->streams.end()) {
                    handedOver = it->second;
                    retired->streams.erase(it);
                }
            }
        }
        moveStreamOnto(tap, globalID, handedOver ? *handedOver : ownTarget(globalID));
    }
}

void LoopTapRouter::sinkShown(std::uint32_t sinkGlobalID)
{
    auto shown = [&](TapRecord& tap) {
        if (tap.ready || !tap.proxy || tap.sinkGlobalID != sinkGlobalID)
            return false;
        const auto monitors = std::count_if(ports.begin(), ports.end(), [&](const auto& port) {
            return port.second.nodeID == sinkGlobalID && port.second.isMonitor;
        });
        if (monitors < 2)
            return false;
        tap.ready = true;
        sendStreamsToSink(tap);
        return true;
    };
    for (auto& [id, tap] : taps) {
        if (shown(*tap))
            return;
    }
    for (auto& tap : dormantTaps) {
        if (shown(*tap))
            return;
    }
}

void LoopTapRouter::giveStreamsBackLocked(TapRecord& tap)
{
    // Each stream goes straight to where it was rather than through the default. A target someone
    // else set meanwhile stays. The daemon does not always echo our own change back to us (seen
    // under load: the entry named our sink, our cache still what it named before), so an entry
    // that still reads as before the move counts as ours too: giving it back its earlier value is
    // right either way. Streams that ended are no longer listed here.
    for (const auto& [stream, previous] : tap.streams) {
        bool stillOurs = false;
        {
            std::lock_guard lock(mutex);
            if (defaultMetadata && nodes.count(stream)) {
                const auto& entries = defaultMetadata->entries[stream];
                const auto it = entries.find("target.object");
                const std::optional<std::string> current =
                    it == entries.end() ? std::nullopt : std::optional<std::string>(it->second);
                stillOurs = current == tap.sinkName || current == previous;
            }
        }
        if (stillOurs && previous)
            setMetadata(defaultMetadata.get(), stream, "target.object", nullptr, previous->c_str());
        else if (stillOurs)
            clearTarget(stream);
    }
    tap.streams.clear();
}

bool LoopTapRouter::removeSinkLocked(TapRecord& tap)
{
    // Our proxy owns the sink, which does not linger: destroying the proxy removes it. Destroying the
    // global as well left the proxy's own destroy naming a resource the daemon had already dropped,
    // and it answered every release with an error.
    bool removed = false;
    if (tap.proxy) {
        spa_hook_remove(&tap.proxyListener);
        pw_proxy_destroy(tap.proxy);
        removed = true;
    } else if (tap.sinkGlobalID != 0 && registry) {
        pw_registry_destroy(registry, tap.sinkGlobalID);
        removed = true;
    }
    tap.proxy = nullptr;
    tap.sinkGlobalID = 0;
    return removed;
}

void LoopTapRouter::clearStaleTargets()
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

void LoopTapRouter::clearTarget(std::uint32_t stream)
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

void LoopTapRouter::remakeSinks()
{
    std::vector<TapRecord*> orphaned;
    {
        std::lock_guard lock(mutex);
        for (const auto& [id, tap] : taps)
            orphaned.push_back(tap.get());
        for (const auto& tap : dormantTaps)
            orphaned.push_back(tap.get());
    }
    for (TapRecord* tap : orphaned) {
        if (!tap->proxy)
            makeSink(*tap);
    }
}

void LoopTapRouter::askForSink(const TapRecord& tap)
{
    sinksAsked.push_back(tap.id);
    if (sinkEvent)
        pw_loop_signal_event(pw_thread_loop_get_loop(loop), sinkEvent);
}

void LoopTapRouter::makeAskedSinks()
{
    // A tap destroyed meanwhile gets none: a destroy takes only `mutex`, but what it retired is
    // taken down under the loop lock, which this turn holds, so a sink made here for it goes with
    // the rest of it.
    std::vector<TapRecord*> asked;
    {
        std::lock_guard lock(mutex);
        for (AudioObjectID id : std::exchange(sinksAsked, {})) {
            if (const auto it = taps.find(id); it != taps.end() && !it->second->proxy)
                asked.push_back(it->second.get());
        }
        // A connection lost meanwhile: the next one makes every tap's sink again.
        if (!core || connectionLost)
            return;
    }
    for (TapRecord* tap : asked) {
        makeSink(*tap);
        if (!tap->proxy) {
            std::lock_guard lock(mutex);
            tap->refused = true;
            graphChanged();
        }
    }
}

void LoopTapRouter::noteSinkOfTap(const NodeRecord& sink)
{
    const auto name = sink.props.find(PW_KEY_NODE_NAME);
    if (name == sink.props.end() || name->second.rfind(kPrivateSinkPrefix, 0) != 0)
        return;
    auto note = [&](TapRecord& tap) {
        if (tap.proxy && tap.sinkName == name->second)
            tap.sinkGlobalID = sink.globalID;
    };
    for (auto& [id, tap] : taps)
        note(*tap);
    for (auto* list : {&retiredTaps, &dormantTaps}) {
        for (auto& tap : *list)
            note(*tap);
    }
}

void LoopTapRouter::restoreTargets()
{
    // The entries lived in the session manager's metadata and went with it; our sinks and the
    // streams did not, so each tapped stream is sent to its tap's sink again.
    std::vector<std::pair<std::uint32_t, std::string>> targets;
    {
        std::lock_guard lock(mutex);
        for (const auto& [id, tap] : taps) {
            for (const auto& [stream, previous] : tap->streams)
                targets.emplace_back(stream, tap->sinkName);
        }
        for (const auto* list : {&retiredTaps, &dormantTaps}) {
            for (const auto& tap : *list) {
                for (const auto& [stream, previous] : tap->streams)
                    targets.emplace_back(stream, tap->sinkName);
            }
        }
    }
    for (const auto& [stream, sink] : targets)
        setMetadata(defaultMetadata.get(), stream, "target.object", nullptr, sink.c_str());
}

} // namespace pipewire
