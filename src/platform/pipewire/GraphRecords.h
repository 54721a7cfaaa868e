// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the PipeWire backend keeps of the graph and of its own objects: plain records, each
// owned by one room of PipeWireAudioHardware::Impl (see PipeWireAudioHardware_p.h), with the
// thread and lock that guard each field beside it.

#include "PipeWireAudioHardware.h"
#include "platform/coreaudio/PropertyValue.h"

#include <pipewire/extensions/metadata.h>
#include <pipewire/filter.h>
#include <pipewire/pipewire.h>

#include <QString>
#include <QUuid>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pipewire {

struct LoopAggregateLinks;

using coreaudio::AudioObjectID;
using coreaudio::AudioObjectPropertyAddress;
using coreaudio::OSStatus;

using Properties = std::map<std::string, std::string>;

// A property of a global, empty when it has none.
inline std::string value(const Properties& props, const char* key)
{
    const auto it = props.find(key);
    return it == props.end() ? std::string() : it->second;
}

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
    // Its processes, and the application they belong to by the facts its processes report (see
    // CATapDescription): a new stream of that application is the tap's too, whatever its process,
    // and goes onto the sink as it appears.
    coreaudio::CATapDescription description;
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
    LoopAggregateLinks* owner = nullptr;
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
    // What an input with no buffer reads, and where an output with no buffer is written: kMaxQuantum
    // samples each, allocated with the filter on the loop thread, before it connects.
    std::vector<float> silence;
    std::vector<float> discard;
};

struct ListenerEntry {
    AudioObjectID object = 0;
    AudioObjectPropertyAddress address;
    coreaudio::AudioObjectPropertyListenerBlockRef block;
};

using PropertyValue = coreaudio::PropertyValue;

} // namespace pipewire
