// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Process taps and the streams they take: each tap's private null sink, and every stream of a
// tapped process or application moved onto it through its "target.object" metadata, given back
// when the tap goes. The third room of PipeWireAudioHardware::Impl, on top of the graph cache.
//
// Runs on: the loop thread, which moves each new stream of a tapped process as the graph shows it
// (trackStream) and sends a tap's streams once its sink's monitors show (sinkShown); and the main
// thread, which makes and gives back sinks and streams while it holds the loop lock.
// Locks: the loop lock for every PipeWire call (a sink's proxy, a metadata write), then `mutex`
// (the cache lock) for the tap records; a sink's proxy events take `mutex` alone.

#include "LoopGraphCache.h"
#include "StreamProcess.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pipewire {

struct LoopTapRouter : LoopGraphCache {
    std::map<AudioObjectID, std::unique_ptr<TapRecord>> taps;
    // Taps destroyed in this main-thread turn: their sinks and streams stay until the turn ends,
    // so a tap of the same processes created meanwhile takes them over without a stream ever
    // playing on its own device in between (see MainTapTeardown::settleRetiredTaps).
    std::vector<std::unique_ptr<TapRecord>> retiredTaps;
    // Taps the engine let go while the sound server was away (their applications went with it).
    // Their sinks are made again with each new connection, so an application that comes back
    // plays onto its sink, as its tap renders it or not at all, rather than on a device; a tap of
    // the same application created meanwhile takes the sink over, and a grace after the
    // connection is whole releases the rest (see MainTapTeardown::settleDormantTaps).
    std::vector<std::unique_ptr<TapRecord>> dormantTaps;

    // Taps created on the main thread whose sinks the loop thread is to make; under `mutex`.
    std::vector<AudioObjectID> sinksAsked;
    // Signalled for makeAskedSinks().
    spa_source* sinkEvent = nullptr;

    TapRecord* tapByUUID(const QUuid& uuid) const; // the caller holds `mutex`

    // Loop thread, under `mutex`: keeps the process table and the taps' streams in step with a
    // stream whose client became known, and moves a stream of a tapped process onto its tap.
    void trackStream(NodeRecord& stream) override;
    // Loop thread, under `mutex`: forgets a stream or client that left, and a process left with
    // neither.
    void forgetStream(const NodeRecord& stream) override;
    // Under the loop lock and `mutex`: points a stream at a tap's sink, remembering its own target.
    void moveStreamOnto(TapRecord& tap, std::uint32_t stream, std::optional<std::string> previous);
    std::optional<std::string> ownTarget(std::uint32_t stream) const;
    TapRecord* tapOfProcess(std::int32_t pid) const;
    // What a process says of itself: its first listed stream's and its client's word.
    static ProcessFacts factsOf(const ProcessRecord& process);
    // What a stream's process says of itself: its process's facts, or, while the process is not
    // listed yet, what the stream's properties and its client's give.
    ProcessFacts streamFacts(const NodeRecord& stream) const;
    // The tap whose application a stream belongs to: the tap of its process, else a tap that names
    // the application its process reports; none when neither exists. The caller holds `mutex`.
    TapRecord* tapOfStream(const NodeRecord& stream) const;
    // Whether a stream is one `tap` takes: one of its processes', or one of its application's.
    bool tapTakes(const TapRecord& tap, const NodeRecord& stream) const;

    // Main thread, under the loop lock: our sink's proxy reports to this record from now on.
    void listenToSink(TapRecord& tap);
    // Under the loop lock, on either thread: asks the daemon for a tap's private sink.
    void makeSink(TapRecord& tap);
    // Under the loop lock and `mutex`: every stream the tap takes goes onto its sink.
    void sendStreamsToSink(TapRecord& tap);
    // Loop thread, under `mutex`: a monitor port of this sink showed; a tap whose sink now shows
    // both becomes ready and takes its streams.
    void sinkShown(std::uint32_t sinkGlobalID) override;
    // Loop thread, under `mutex`: a sink of ours the graph now shows belongs to its tap.
    void noteSinkOfTap(const NodeRecord& sink) override;
    // Loop thread, on a new connection: every tap still known, live or dormant, gets its sink.
    void remakeSinks();
    // Any thread, under `mutex`: the loop thread makes the tap's sink at its next turn, so the
    // thread that created the tap neither waits for the loop nor asks the daemon itself.
    void askForSink(const TapRecord& tap);
    // Loop thread: makes the sinks asked for whose taps still live; a sink that cannot be asked
    // for counts as refused.
    void makeAskedSinks();
    // Loop thread: a new default metadata appeared (the session manager started again); the
    // streams we moved are sent to our sinks again.
    void restoreTargets() override;
    // Under the loop lock: each of the tap's streams goes back to where it was.
    void giveStreamsBackLocked(TapRecord& tap);
    // Under the loop lock: true when there was a sink to remove.
    bool removeSinkLocked(TapRecord& tap);
    // Under the loop lock, on either thread; the caller waits for the daemon if it needs to.
    void clearStaleTargets();
    // Takes our "target.object" off a stream, keeping where the session manager sends it.
    void clearTarget(std::uint32_t stream);
};

} // namespace pipewire
