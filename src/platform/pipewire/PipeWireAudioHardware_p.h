// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The inside of PipeWireAudioHardware, shared by its implementation files.
//
// Two locks, always taken in this order: the thread loop's lock (held by the loop thread while
// it runs any PipeWire callback, and by the main thread around every PipeWire call it makes),
// then `mutex`, which guards the graph cache and our own objects. The main thread's property
// reads take only `mutex`, so they never wait for the loop. The loop thread signals
// `cacheChanged` after every update, so a main-thread call can wait for the graph to show the
// effect of what it asked for.

#include "PipeWireAudioHardware.h"
#include "platform/coreaudio/PropertyValue.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/filter.h>
#include <pipewire/pipewire.h>

#include <QByteArray>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace pipewire {

using coreaudio::AudioObjectID;
using coreaudio::AudioObjectPropertyAddress;
using coreaudio::OSStatus;

using Properties = std::map<std::string, std::string>;

// Names of the nodes this program makes; anything named so is never listed as a device.
inline constexpr char kPrivateSinkPrefix[] = "quillmere.tap.";
inline constexpr char kFilterPrefix[] = "quillmere.mix.";

// The largest quantum a cycle can hand us; the silent input stands in for a missing buffer.
constexpr std::uint32_t kMaxQuantum = 16384;
// A tap's input counts as flowing while its sink's monitor handed us a buffer this recently: more
// than the longest cycle there can be (kMaxQuantum frames at 44.1 kHz is 0.37 s), so a long
// quantum never reads as a stall.
constexpr std::uint64_t kInputFlowWindowNanoseconds = 500'000'000;

// How long a quit waits for the session manager to move the tapped streams off our sinks.
constexpr std::chrono::milliseconds kHandBackTimeout{1000};

enum class NodeKind { Sink, Source, Stream };

// A node we list: an output or input device, or a playing stream. The facade id is ours and is
// never reused; the daemon's global id may be.
struct NodeRecord {
    std::uint32_t globalID = 0;
    AudioObjectID objectID = 0;
    AudioObjectID outputStreamID = 0;
    AudioObjectID inputStreamID = 0;
    NodeKind kind = NodeKind::Stream;
    Properties props;       // the global's, then the info's once bound
    bool described = false; // the info's properties have arrived
    pw_node_state state = PW_NODE_STATE_CREATING;
    std::int32_t pid = 0;              // a stream's process, once its client is known
    std::vector<float> channelVolumes; // linear, as the node's Props carry them
    std::optional<bool> mute;

    // Loop thread only.
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
};

struct PortRecord {
    std::uint32_t globalID = 0;
    std::uint32_t nodeID = 0;
    bool isOutput = false;
    bool isMonitor = false;
    std::string channel; // FL, FR, MONO...
    std::string name;
};

struct BoundRecord { // a client or a device: only its properties matter
    std::uint32_t globalID = 0;
    Properties props;
    bool described = false;
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
};

// A client process with output streams: what the facade calls a process object. Its streams are
// the Stream/Output/Audio nodes whose pid is its own; it lives while it has a stream or a client,
// so an application that opens and closes streams stays one process with one object id.
struct ProcessRecord {
    AudioObjectID objectID = 0;
    std::int32_t pid = 0;
    // What names the process for good: its first listed stream's properties and its client's.
    Properties stream;
    Properties client;
};

struct MetadataRecord {
    std::uint32_t globalID = 0;
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
    // subject → key → value
    std::map<std::uint32_t, std::map<std::string, std::string>> entries;
};

// A private null sink standing in for a process tap. It taps processes: every stream of one,
// present or future, is moved onto the sink (the loop thread moves new ones as they appear).
struct TapRecord {
    AudioObjectID id = 0;
    coreaudio::CATapDescription description;
    // The application key its processes share (as the process objects' bundle id reads: desktop
    // id, application id or binary); empty when they share none. A new stream with this key is the
    // application's too, whatever its process, and goes onto the sink as it appears.
    std::string appKey;
    std::string sinkName;
    std::uint32_t sinkGlobalID = 0;
    // The tapped stream nodes and what their "target.object" said before we moved them.
    std::map<std::uint32_t, std::optional<std::string>> streams;

    // Loop thread (and the main thread under the loop lock).
    pw_proxy* proxy = nullptr;
    spa_hook proxyListener{};
    bool refused = false; // the daemon answered the sink's creation with an error; under `mutex`
    // The graph shows the sink's monitor ports and the streams the tap takes were sent to it;
    // under `mutex`. A stream is sent only to a sink the session manager can already link it to.
    bool ready = false;
    // Its sink's monitor could not be kept linked to us: its streams were given back and new
    // ones are left where they go. Loop thread, and the main thread under the loop lock.
    bool givenUp = false;
};

struct IOProc {
    std::uintptr_t token = 0;
    AudioObjectID device = 0;
    coreaudio::AudioDeviceIOBlockRef block;
    bool started = false;
    double sampleTime = 0;
    std::vector<std::byte> inputList;
    std::vector<std::byte> outputList;

    coreaudio::AudioBufferList* input()
    {
        return reinterpret_cast<coreaudio::AudioBufferList*>(inputList.data());
    }
    coreaudio::AudioBufferList* output()
    {
        return reinterpret_cast<coreaudio::AudioBufferList*>(outputList.data());
    }
};

struct LinkRecord {
    pw_proxy* proxy = nullptr;
    spa_hook listener{};
    pw_link_state state = PW_LINK_STATE_INIT;
    // The ports it joins, and whether it carries an output to a device (else a tap's monitor in).
    std::uint32_t outputPort = 0;
    std::uint32_t inputPort = 0;
    bool toDevice = false;
    // Under `mutex`: someone else removed the link, or the daemon could not make it.
    bool lost = false;
    spa_hook proxyListener{};
};

// An aggregate device: one filter, its inputs fed from the taps' sink monitors and its outputs
// linked to every sub-device's playback ports.
struct AggregateRecord {
    PipeWireAudioHardware::Impl* owner = nullptr;
    AudioObjectID id = 0;
    QString uid;
    QString name;
    bool isPrivate = true;
    std::vector<AudioObjectID> taps;
    std::vector<std::string> subDeviceNames; // node names, main first
    std::vector<std::string> positions;      // the main sub-device's channels, one output port each
    AudioObjectID outputStreamID = 0;
    AudioObjectID inputStreamID = 0;
    std::string filterName;
    std::uint32_t filterNodeID = 0;
    bool failed = false;

    // Loop thread (and the main thread under the loop lock).
    pw_filter* filter = nullptr;
    spa_hook filterListener{};
    std::vector<void*> inputPorts;
    std::vector<void*> outputPorts;
    // The buffers the data thread takes from the ports in a cycle, inputs then outputs (null: the
    // port had none). Sized before the filter connects, never resized.
    std::vector<pw_buffer*> cycleBuffers;
    std::vector<std::unique_ptr<LinkRecord>> links;
    // When its inputs were last found cut, within the last second (loop thread).
    std::vector<std::chrono::steady_clock::time_point> inputCuts;

    // Shared with the data thread; see PipeWireAudioHardwareRender.cpp.
    std::atomic<IOProc*> running{nullptr};
    std::atomic<bool> inCycle{false};
    // Set while the application is handed back on the way out: with no IO proc running, the
    // filter plays the tap's input as it is, so the application is heard until the session
    // manager has moved it to its own device, instead of falling silent meanwhile.
    std::atomic<bool> passThrough{false};
    // Per tap, in `taps` order: the host time of the last cycle in which the tap's sink monitor
    // handed us a buffer (0: none yet). Sized before the filter connects, never resized.
    std::vector<std::atomic<std::uint64_t>> tapInputHostTime;
    std::vector<float> silence = std::vector<float>(kMaxQuantum, 0.0f);
    std::vector<float> discard = std::vector<float>(kMaxQuantum, 0.0f); // for an output with no buffer
};

struct ListenerEntry {
    AudioObjectID object = 0;
    AudioObjectPropertyAddress address;
    coreaudio::AudioObjectPropertyListenerBlockRef block;
};

using PropertyValue = coreaudio::PropertyValue;

struct PipeWireAudioHardware::Impl : std::enable_shared_from_this<Impl> {
    PipeWireOptions options;

    // The connection; created and destroyed on the main thread, used under the loop lock.
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_registry* registry = nullptr;
    spa_hook coreListener{};
    spa_hook registryListener{};
    int lastDoneSeq = -1;        // under the loop lock
    bool connectionLost = false; // under the loop lock and `mutex`
    // Bumped whenever a connection is torn down: a main-thread call that let go of the loop lock
    // while holding a proxy of an older connection must not touch that proxy again.
    std::uint64_t generation = 0; // under the loop lock

    // Reconnection, on the loop thread: a timer that tries again with growing delays, and the
    // two syncs that tell a new connection has shown the whole graph.
    spa_source* reconnectTimer = nullptr;
    std::chrono::milliseconds reconnectDelay{0};
    // Signalled for relinkAggregates().
    spa_source* relinkEvent = nullptr;
    // Signalled for releaseAnsweredFilters().
    spa_source* releaseEvent = nullptr;
    int handshakeSeq = -1;
    int handshakeStage = 0;
    // What a dropped connection's cache held: emptied at once, destroyed at the next attempt.
    std::vector<std::unique_ptr<NodeRecord>> orphanNodes;
    std::vector<std::unique_ptr<BoundRecord>> orphanBound;
    std::vector<std::unique_ptr<MetadataRecord>> orphanMetadata;

    mutable std::mutex mutex;
    std::condition_variable cacheChanged;

    AudioObjectID nextID = 2;
    std::uintptr_t nextProcToken = 1;
    std::map<std::uint32_t, std::unique_ptr<NodeRecord>> nodes; // by global id
    std::map<std::uint32_t, PortRecord> ports;
    // Every link of the graph: its global id → its output and input nodes.
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> nodeLinks;
    std::map<std::uint32_t, std::unique_ptr<BoundRecord>> clients;
    std::map<std::uint32_t, std::unique_ptr<BoundRecord>> devices;
    std::map<std::int32_t, ProcessRecord> processes; // by pid
    std::unique_ptr<MetadataRecord> defaultMetadata;
    std::unique_ptr<MetadataRecord> settingsMetadata;
    std::map<AudioObjectID, std::unique_ptr<TapRecord>> taps;
    // Taps destroyed in this main-thread turn: their sinks and streams stay until the turn ends,
    // so a tap of the same processes created meanwhile takes them over without a stream ever
    // playing on its own device in between (see settleRetiredTaps).
    std::vector<std::unique_ptr<TapRecord>> retiredTaps;
    // Aggregates destroyed in this turn: their IO procs are stopped at once, but their filters
    // stay until the sinks they read are gone. Removing a filter that still reads a sink's
    // monitor, or any link of it, stalls every stream of its device for a cycle or two; removing
    // the sink first never does (see teardownLocked).
    std::vector<std::shared_ptr<AggregateRecord>> retiredAggregates;
    // Filters taken down in a turn, waiting for the daemon to answer the sync sent after their
    // sinks were removed; under the loop lock.
    std::vector<std::pair<int, std::vector<std::shared_ptr<AggregateRecord>>>> filtersAfterSync;
    std::vector<std::shared_ptr<AggregateRecord>> filtersAnswered;
    bool settlePosted = false;
    // Taps the engine let go while the sound server was away (their applications went with it).
    // Their sinks are made again with each new connection, so an application that comes back
    // plays onto its sink, as its tap renders it or not at all, rather than on a device; a tap of
    // the same application created meanwhile takes the sink over, and a grace after the
    // connection is whole releases the rest (see settleDormantTaps).
    std::vector<std::unique_ptr<TapRecord>> dormantTaps;
    std::map<AudioObjectID, std::shared_ptr<AggregateRecord>> aggregates;
    std::map<std::uintptr_t, std::unique_ptr<IOProc>> procs;
    // Values written that the graph does not show yet, by object and selector: a write returns at
    // once, and reads answer the value written until `shown` holds or `until` has passed.
    struct PendingWrite {
        QByteArray bytes;
        std::function<bool()> shown; // called under `mutex`
        std::chrono::steady_clock::time_point until;
    };
    std::map<std::pair<AudioObjectID, coreaudio::AudioObjectPropertySelector>, PendingWrite> pendingWrites;

    std::mutex listenerMutex;
    std::vector<ListenerEntry> listeners;
    std::atomic<bool> notificationPending{false};
    std::map<std::pair<AudioObjectID, coreaudio::AudioObjectPropertySelector>, QByteArray> observed;

    ~Impl();
    bool start(QString* error);
    void disconnect();

    // The connection's life (PipeWireAudioHardwareConnection.cpp), all under the loop lock.
    // Opens a connection and subscribes to the registry; false when no daemon takes it.
    bool openConnection();
    // Destroys every proxy, filter and private sink of the current connection, and the connection.
    void closeConnection();
    // Loop thread: the daemon hung up. The cache empties at once and a reconnection is scheduled.
    void connectionDropped();
    void scheduleReconnect();
    void reconnect();
    // Loop thread: a sync of the reconnection handshake came back.
    void handshakeAnswered();
    // Loop thread: a new default metadata appeared (the session manager started again); the
    // streams we moved are sent to our sinks again.
    void restoreTargets();
    // Logs why, and tells the program on the main thread that the sound server is gone for now.
    void reportLoss(const QString& why);
    // Tells the program on the main thread that the sound server is whole again.
    void reportBack();

    // Loop thread: graph events.
    void onGlobal(std::uint32_t id, const char* type, const spa_dict* props);
    void onGlobalRemove(std::uint32_t id);
    void graphChanged(); // under `mutex`: wakes waiters and schedules one notification per burst

    // Under the loop lock: a connection is up and has shown the whole graph.
    bool connected() const
    {
        std::lock_guard lock(mutex);
        return core && !connectionLost;
    }
    // Main thread: a bounded round trip; false when the daemon did not answer in time.
    bool roundTrip();
    // Main thread: waits until `ready` (called under `mutex`) holds; false at the deadline.
    template <typename Predicate> bool waitFor(Predicate ready, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex);
        return cacheChanged.wait_for(lock, timeout, [&] { return connectionLost || ready(); }) &&
               !connectionLost;
    }
    // Main thread, under the loop lock: writes a metadata entry (a null value removes it).
    void setMetadata(MetadataRecord* metadata, std::uint32_t subject, const char* key, const char* type,
                     const char* value);

    // Cache lookups; the caller holds `mutex`.
    AudioObjectID newID() { return nextID++; }
    NodeRecord* nodeByObject(AudioObjectID id) const;
    NodeRecord* nodeByName(const std::string& name, NodeKind kind) const;
    const Properties* clientOf(const NodeRecord& node) const;
    // A stream is listed once its own and its client's full properties are known: the registry's
    // first word carries only some of them, and a process must not change its identity later.
    bool streamDescribed(const NodeRecord& stream) const;
    const Properties* deviceOf(const NodeRecord& node) const;
    TapRecord* tapByUUID(const QUuid& uuid) const;
    // A port's channel position (FL, FR, MONO…), or its name when it has none.
    static std::string positionOf(const PortRecord& port);
    // The positions of a sink's playback ports.
    std::vector<std::string> playbackPositions(const NodeRecord& sink) const;
    bool objectExists(AudioObjectID id) const;
    std::optional<std::string> defaultSinkName() const;
    double graphRate() const;
    std::vector<double> allowedRates() const;
    // A property as read: what the graph shows, or a value written since that the graph does not
    // show yet (see pendingWrites).
    std::optional<PropertyValue> propertyValue(AudioObjectID id, const AudioObjectPropertyAddress& address);
    std::optional<PropertyValue> graphValue(AudioObjectID id, const AudioObjectPropertyAddress& address);
    bool aggregateAlive(const AggregateRecord& aggregate) const;
    // Whether some aggregate that reads the tap got a buffer from its sink's monitor lately. A
    // silent application still fills that monitor with zeros; nothing arrives only when the
    // monitor is not linked to us (a refused link, a node we may not see).
    bool tapInputFlows(AudioObjectID tap) const;
    std::optional<QString> bundleIDOf(const ProcessRecord& process) const;
    ProcessRecord* processByObject(AudioObjectID id) const;
    bool processRunsOutput(std::int32_t pid) const;

    // Loop thread, under `mutex`: keeps the process table and the taps' streams in step with a
    // stream whose client became known, and moves a stream of a tapped process onto its tap.
    void trackStream(NodeRecord& stream);
    // Loop thread, under `mutex`: forgets a stream or client that left, and a process left with
    // neither.
    void forgetStream(const NodeRecord& stream);
    void forgetProcessIfGone(std::int32_t pid);
    // Under the loop lock and `mutex`: points a stream at a tap's sink, remembering its own target.
    void moveStreamOnto(TapRecord& tap, std::uint32_t stream, std::optional<std::string> previous);
    std::optional<std::string> ownTarget(std::uint32_t stream) const;
    TapRecord* tapOfProcess(std::int32_t pid) const;
    // The application key of a process, as bundleIDOf() reads it; empty when it has none.
    std::string applicationKey(const ProcessRecord& process) const;
    // A stream's application key: its process's, or, while the process is not listed yet, what its
    // properties and its client's give; empty while its process is unknown.
    std::string streamKey(const NodeRecord& stream) const;
    // The tap whose application a stream belongs to: the tap of its process, else a tap of its
    // application's key; none when neither exists. The caller holds `mutex`.
    TapRecord* tapOfStream(const NodeRecord& stream) const;
    // Whether a stream is one `tap` takes: one of its processes', or one of its application's.
    bool tapTakes(const TapRecord& tap, const NodeRecord& stream) const;

    // Main thread: delivers the listeners whose properties changed since the last delivery.
    void deliverNotifications();
    std::map<std::pair<AudioObjectID, coreaudio::AudioObjectPropertySelector>, QByteArray> observe();

    // Under the loop lock, on either thread: links two ports for an aggregate and keeps the link
    // with it; none when the daemon could not be asked.
    pw_proxy* linkPorts(const PortRecord& from, const PortRecord& to, AggregateRecord& aggregate,
                        bool toDevice);
    // The aggregate's filter port of this name; the caller holds `mutex`.
    const PortRecord* filterPort(const AggregateRecord& aggregate, const std::string& name) const;
    // Under the loop lock, on either thread: links the monitors of the aggregate's taps whose sinks
    // are ready to its inputs where they are not, and drops the links that were lost; `cut` (when
    // given) counts the links that were lost while their ports are still there. False when a
    // link could not be asked for.
    bool linkInputs(AggregateRecord& aggregate, int* cut = nullptr);
    // Loop thread: an aggregate's inputs were cut again: after more than a few times in a
    // second, its taps are given up so the applications play natively.
    void inputsCut(AggregateRecord& aggregate, int cut);
    // Under the loop lock: removes a link of ours, and stops hearing from it.
    static void destroyLink(LinkRecord& link);
    // Under the loop lock, on either thread: links the filter's outputs to the sub-devices that
    // are present, or to the default output while none is, and drops the links that lead anywhere
    // else or lost a port. False when a link could not be asked for.
    bool linkOutputs(AggregateRecord& aggregate);
    // Loop thread: a device's ports or the default output changed; every aggregate follows once
    // the events already received are handled, so a device whose ports go one by one is seen
    // gone as a whole rather than linked again to the ports it has left.
    void relinkSoon();
    void relinkAggregates();
    // Whether a node is one of our tap sinks or aggregate filters; the caller holds `mutex`.
    bool isOurs(std::uint32_t nodeID) const;
    // Whether a port is a playback port of an output device (ours included); the caller holds `mutex`.
    bool isDevicePlayback(const PortRecord& port) const;

    // Main thread, under the loop lock: takes taps and aggregates down in the order that stops
    // nothing else in the graph: every tapped stream given back (one metadata write each), then
    // the sinks removed, then the filters, each step answered by the daemon before the next. A
    // filter whose sink a newer tap took over is cut off from it before it goes; that much still
    // costs the streams of its old device a cycle or so.
    // On the way out (`waiting`) the main thread waits for each answer; within a turn nothing
    // waits, and the filters go when the daemon answers a sync sent after the rest.
    enum class Teardown { inTurn, waiting };
    void teardownLocked(std::vector<std::unique_ptr<TapRecord>> taps,
                        std::vector<std::shared_ptr<AggregateRecord>> aggregates, Teardown how);
    // Loop thread: the daemon answered the sync `seq`; filters waiting for it go, from the loop's
    // next turn rather than from within the core's event.
    void syncAnswered(int seq);
    void releaseAnsweredFilters();
    // Main thread, under the loop lock (let go while it waits): on the way out, gives every
    // tapped stream back and waits, at most kHandBackTimeout, until they have left our sinks,
    // with the filters playing their input as it is meanwhile.
    void handBackLocked();
    // The pieces of that teardown; the caller holds the loop lock.
    void giveStreamsBackLocked(TapRecord& tap);
    // True when there was a sink to remove.
    bool removeSinkLocked(TapRecord& tap);
    // True when there was a link to remove.
    bool unlinkInputsLocked(AggregateRecord& aggregate);
    // Main thread, under the loop lock: our sink's proxy reports to this record from now on.
    void listenToSink(TapRecord& tap);
    // Main thread: releases the taps and aggregates destroyed in the turn that just ended.
    void settleRetiredTaps();
    // Under the loop lock, on either thread: asks the daemon for a tap's private sink.
    void makeSink(TapRecord& tap);
    // Under the loop lock and `mutex`: every stream the tap takes goes onto its sink.
    void sendStreamsToSink(TapRecord& tap);
    // Loop thread, under `mutex`: a monitor port of this sink showed; a tap whose sink now shows
    // both becomes ready and takes its streams.
    void sinkShown(std::uint32_t sinkGlobalID);
    // Loop thread, on a new connection: every tap still known, live or dormant, gets its sink.
    void remakeSinks();
    // Main thread: the grace of the connection `generation` is over; dormant taps no new tap took
    // over give their streams back.
    void settleDormantTaps(std::uint64_t generation);
    // Loop thread, under `mutex`: a sink of ours the graph now shows belongs to its tap.
    void noteSinkOfTap(const NodeRecord& sink);
    void postSettle(); // under `mutex`
    void releaseAggregateLocked(AggregateRecord& aggregate);
    // Under `mutex`: an aggregate destroyed in this turn whose taps' sinks were handed over to the
    // taps `wanted` names takes `wanted`'s place, keeping its filter; false when there is none.
    bool takeOverRetiredFilter(const AggregateRecord& wanted);
    void stopAllProcs(AggregateRecord& aggregate);
    // Under the loop lock, on either thread; the caller waits for the daemon if it needs to.
    void clearStaleTargets();
    // Takes our "target.object" off a stream, keeping where the session manager sends it.
    void clearTarget(std::uint32_t stream);
};

// The filter's process callback (data thread).
void processAggregate(void* data, spa_io_position* position) noexcept;

} // namespace pipewire
