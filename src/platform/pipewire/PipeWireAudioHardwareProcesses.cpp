// SPDX-License-Identifier: GPL-3.0-or-later
// Process objects and the streams beneath them: a process is listed once its first stream is
// fully described and lives until its last stream and client are gone. The loop thread moves a
// tapped process's new stream onto the tap's sink the moment the registry shows it, before the
// session manager links it anywhere else, so a tap never has to be rebuilt for a new stream.
#include "PipeWireAudioHardware_p.h"
#include "StreamProcess.h"

#include <algorithm>

namespace pipewire {

namespace {

bool startsWithOurPrefix(const std::string& name)
{
    return name.rfind(kPrivateSinkPrefix, 0) == 0;
}

} // namespace

TapRecord* PipeWireAudioHardware::Impl::tapOfProcess(std::int32_t pid) const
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

std::string PipeWireAudioHardware::Impl::applicationKey(const ProcessRecord& process) const
{
    const std::optional<QString> key = bundleIDOf(process);
    return key ? key->toStdString() : std::string();
}

std::string PipeWireAudioHardware::Impl::streamKey(const NodeRecord& stream) const
{
    if (stream.pid == 0)
        return {};
    if (const auto process = processes.find(stream.pid); process != processes.end())
        return applicationKey(process->second);
    // A stream whose node has not described itself yet already has its client's properties, which
    // name the application as the process will: waiting for the node's own would let the session
    // manager link it first now and then.
    ProcessRecord provisional;
    provisional.pid = stream.pid;
    provisional.stream = stream.props;
    if (const Properties* client = clientOf(stream))
        provisional.client = *client;
    return applicationKey(provisional);
}

bool PipeWireAudioHardware::Impl::tapTakes(const TapRecord& tap, const NodeRecord& stream) const
{
    if (const auto process = processes.find(stream.pid); process != processes.end()) {
        const auto& tapped = tap.description.processes;
        if (std::find(tapped.begin(), tapped.end(), process->second.objectID) != tapped.end())
            return true;
    }
    return !tap.appKey.empty() && streamKey(stream) == tap.appKey;
}

TapRecord* PipeWireAudioHardware::Impl::tapOfStream(const NodeRecord& stream) const
{
    if (TapRecord* tap = tapOfProcess(stream.pid))
        return tap;
    // A new process of a tapped application (a player started for one sound, a helper, a renderer
    // started again) is the application's from its first buffer: the engine adds the process to
    // the tap at its next pass, and until then its streams play on the tap's sink all the same.
    auto keyed = [](const TapRecord& tap) { return !tap.appKey.empty() && !tap.sinkName.empty(); };
    const bool anyKeyed =
        std::any_of(taps.begin(), taps.end(), [&](const auto& entry) { return keyed(*entry.second); }) ||
        std::any_of(retiredTaps.begin(), retiredTaps.end(), [&](const auto& tap) { return keyed(*tap); }) ||
        std::any_of(dormantTaps.begin(), dormantTaps.end(), [&](const auto& tap) { return keyed(*tap); });
    if (!anyKeyed)
        return nullptr;
    const std::string key = streamKey(stream);
    if (key.empty())
        return nullptr;
    for (const auto& [id, tap] : taps) {
        if (keyed(*tap) && tap->appKey == key)
            return tap.get();
    }
    for (const auto* list : {&retiredTaps, &dormantTaps}) {
        for (const auto& tap : *list) {
            if (keyed(*tap) && tap->ready && tap->appKey == key)
                return tap.get();
        }
    }
    return nullptr;
}

std::optional<std::string> PipeWireAudioHardware::Impl::ownTarget(std::uint32_t stream) const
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

void PipeWireAudioHardware::Impl::moveStreamOnto(TapRecord& tap, std::uint32_t stream,
                                                 std::optional<std::string> previous)
{
    tap.streams[stream] = std::move(previous);
    setMetadata(defaultMetadata.get(), stream, "target.object", nullptr, tap.sinkName.c_str());
}

void PipeWireAudioHardware::Impl::trackStream(NodeRecord& stream)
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

void PipeWireAudioHardware::Impl::forgetStream(const NodeRecord& stream)
{
    // A stream that ended is gone from the graph, and so is its metadata: writing its target
    // back would only draw an error from the daemon.
    for (auto& [id, tap] : taps)
        tap->streams.erase(stream.globalID);
    for (auto& tap : retiredTaps)
        tap->streams.erase(stream.globalID);
    forgetProcessIfGone(stream.pid);
}

} // namespace pipewire
