// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The hardware calls on a real PipeWire graph (libpipewire 0.3).
//
// Output devices are the graph's Audio/Sink nodes and input devices its Audio/Source nodes; the
// UID is the node name. Process objects are the Stream/Output/Audio nodes, with the process id
// taken from the node's client; a process reports what its stream and client say of it
// (application id, sandbox application id, program, application name) and nothing more: which
// application that makes it is the program's to decide. A process tap is a private null sink of
// ours that the tapped streams are moved onto through their "target.object" metadata, so the
// session manager keeps them there (and moves them back once we clear it). The loop thread moves
// every new stream of a tapped process as the graph shows it, and every new stream whose process
// reports the application the tap description names (its ids and programs), whatever its
// process, so a new process of a tapped application is heard only through the tap, before the
// engine has added it to the tap. An aggregate device is one pw_filter that reads the private
// sinks' monitors and plays on every sub-device; its IO proc runs inside the filter's process
// callback, on PipeWire's one data thread, for every tap at once. A sub-device that goes away
// leaves the aggregate playing on the others, or on the default output while none is left, and
// is linked again when a sink of its name returns.
//
// Threads: one pw_thread_loop owns the connection. Registry, info and param events update a cache
// of the graph under one mutex; the property calls on the main thread only read that cache.
// No call waits for the daemon (Backend.h): a create call records the tap or aggregate and
// returns, without the loop lock (only a tap that takes over a sink destroyed in the same turn
// takes it, briefly); the loop thread asks the daemon for the new sink or filter, sends a tap's
// streams to its sink once the graph shows the sink's monitors, and links an aggregate as its
// ports and its taps' sinks show. A write is sent and returns; reads
// answer the value written until the graph shows it. Listener blocks run on the main queue, once
// per burst of graph changes, for the properties whose values changed.
//
// Every private sink dies with our connection (it does not linger), and a start clears any
// stream target a killed earlier run of ours left behind.
//
// A daemon that hangs up empties the cache at once (no devices, no processes), and the loop
// thread connects again after 0.5 s, then with doubling delays of at most 5 s, never blocking the
// main thread: until the new connection shows the whole graph, every create, destroy and write
// fails at once. Taps and aggregates of the old connection stay known by id until the engine
// destroys them, and each new connection makes their sinks and filters again before anything
// else: an application's streams go to its tap's sink as they come back, and the IO proc started
// on the aggregate renders them from their first buffer, before the engine's next pass has seen
// the application again. A tap that names its application and that the engine destroys meanwhile
// stays dormant: its sink is made again all the same, and a tap of that application built within
// a few seconds of the connection takes the sink over, so no application is heard at its native
// level between our reconnection and the engine's next pass. A session manager that restarts
// finds the targets of every tapped stream written again into its new default metadata.

#include "platform/coreaudio/Backend.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pipewire {

struct PipeWireOptions {
    // How long a create or destroy call waits for the daemon, and how long connect() waits for
    // the first complete view of the graph.
    std::chrono::milliseconds roundTripTimeout{2000};
    // Told on the main thread when the daemon hangs up or its session manager goes away. The
    // backend reconnects by itself; without a daemon it lists nothing meanwhile.
    std::function<void()> serverLost;
    // Told on the main thread when the graph is whole again: the daemon answers and its session
    // manager keeps the default metadata (at the first connection too).
    std::function<void()> serverBack;
};

class PipeWireAudioHardware final : public coreaudio::Backend {
public:
    // Connects to the daemon of this session (PIPEWIRE_REMOTE, XDG_RUNTIME_DIR); none with
    // *error set when no daemon answers in time.
    static std::shared_ptr<PipeWireAudioHardware> connect(const PipeWireOptions& options, QString* error);
    ~PipeWireAudioHardware() override;

    // Removes every tap and aggregate still alive: each tapped stream goes back to where it was.
    // The destructor does the same; the program calls it on its way out.
    void shutdown();

    // The node name of a tap's private sink (for tests and the developer trace); empty when the
    // id names no tap.
    QString privateSinkName(coreaudio::AudioObjectID tapID) const;
    // The daemon's node id of a device, stream or tap sink; 0 when unknown.
    std::uint32_t nodeID(coreaudio::AudioObjectID object) const;
    // The object of the stream node with this daemon node id; 0 when it is not listed.
    coreaudio::AudioObjectID processObjectForNode(std::uint32_t nodeID) const;

    bool hasProperty(coreaudio::AudioObjectID object,
                     const coreaudio::AudioObjectPropertyAddress& address) override;
    coreaudio::OSStatus getPropertyDataSize(coreaudio::AudioObjectID object,
                                            const coreaudio::AudioObjectPropertyAddress& address,
                                            coreaudio::UInt32* outSize) override;
    coreaudio::OSStatus getPropertyData(coreaudio::AudioObjectID object,
                                        const coreaudio::AudioObjectPropertyAddress& address,
                                        coreaudio::UInt32* ioSize, void* outData) override;
    coreaudio::OSStatus setPropertyData(coreaudio::AudioObjectID object,
                                        const coreaudio::AudioObjectPropertyAddress& address,
                                        coreaudio::UInt32 size, const void* data) override;
    coreaudio::OSStatus addPropertyListener(coreaudio::AudioObjectID object,
                                            const coreaudio::AudioObjectPropertyAddress& address,
                                            coreaudio::DispatchQueueRef queue,
                                            coreaudio::AudioObjectPropertyListenerBlockRef block) override;
    coreaudio::OSStatus removePropertyListener(coreaudio::AudioObjectID object,
                                               const coreaudio::AudioObjectPropertyAddress& address,
                                               coreaudio::DispatchQueueRef queue,
                                               coreaudio::AudioObjectPropertyListenerBlockRef block) override;
    coreaudio::OSStatus createProcessTap(const coreaudio::CATapDescription& description,
                                         coreaudio::AudioObjectID* outTapID) override;
    coreaudio::OSStatus destroyProcessTap(coreaudio::AudioObjectID tapID) override;
    coreaudio::OSStatus createAggregateDevice(const QVariantMap& description,
                                              coreaudio::AudioObjectID* outDeviceID) override;
    coreaudio::OSStatus destroyAggregateDevice(coreaudio::AudioObjectID deviceID) override;
    coreaudio::OSStatus createIOProcID(coreaudio::AudioDeviceIOProcID* outProcID,
                                       coreaudio::AudioObjectID device, coreaudio::DispatchQueueRef queue,
                                       coreaudio::AudioDeviceIOBlockRef block) override;
    coreaudio::OSStatus startDevice(coreaudio::AudioObjectID device,
                                    coreaudio::AudioDeviceIOProcID procID) override;
    coreaudio::OSStatus stopDevice(coreaudio::AudioObjectID device,
                                   coreaudio::AudioDeviceIOProcID procID) override;
    coreaudio::OSStatus destroyIOProcID(coreaudio::AudioObjectID device,
                                        coreaudio::AudioDeviceIOProcID procID) override;

    struct Impl;

private:
    PipeWireAudioHardware();
    std::shared_ptr<Impl> d;
};

} // namespace pipewire
