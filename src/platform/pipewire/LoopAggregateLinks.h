// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Aggregate devices and their links: one filter each, its inputs linked to its taps' sink
// monitors and its outputs to every sub-device (or the default output while none is there), its
// IO procs, and the order in which a filter goes after the sinks it reads. The fourth room of
// PipeWireAudioHardware::Impl, on top of the taps.
//
// Runs on: the loop thread, which links and relinks as the graph shows ports (relinkAggregates,
// from relinkEvent) and releases the filters the daemon has answered for (from releaseEvent); and
// the main thread, which makes, links and releases filters while it holds the loop lock. The
// filter's process callback runs on the data thread (PipeWireAudioHardwareRender.cpp) and shares
// only the atomics of AggregateRecord.
// Locks: the loop lock for every PipeWire call (a filter, a link's proxy), then `mutex` (the cache
// lock) for the aggregate records and their links; a link's proxy events take `mutex` alone.
// Proxies are destroyed outside `mutex`.

#include "LoopTapRouter.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pipewire {

struct LoopAggregateLinks : LoopTapRouter {
    std::map<AudioObjectID, std::shared_ptr<AggregateRecord>> aggregates;
    std::uintptr_t nextProcToken = 1;
    std::map<std::uintptr_t, std::unique_ptr<IOProc>> procs;
    // Aggregates destroyed in this turn: their IO procs are stopped at once, but their filters
    // stay until the sinks they read are gone. Removing a filter that still reads a sink's
    // monitor, or any link of it, stalls every stream of its device for a cycle or two; removing
    // the sink first never does (see MainTapTeardown::teardownLocked).
    std::vector<std::shared_ptr<AggregateRecord>> retiredAggregates;
    // Filters taken down in a turn, waiting for the daemon to answer the sync sent after their
    // sinks were removed; under the loop lock.
    std::vector<std::pair<int, std::vector<std::shared_ptr<AggregateRecord>>>> filtersAfterSync;
    std::vector<std::shared_ptr<AggregateRecord>> filtersAnswered;
    // Signalled for relinkAggregates().
    spa_source* relinkEvent = nullptr;
    // Signalled for releaseAnsweredFilters().
    spa_source* releaseEvent = nullptr;
    // Aggregates created on the main thread whose filters the loop thread is to make; under `mutex`.
    std::vector<std::weak_ptr<AggregateRecord>> filtersAsked;
    // Signalled for makeAskedFilters().
    spa_source* makeEvent = nullptr;

    // The caller holds `mutex`.
    bool aggregateAlive(const AggregateRecord& aggregate) const;
    // Whether some aggregate that reads the tap got a buffer from its sink's monitor lately. A
    // silent application still fills that monitor with zeros; nothing arrives only when the
    // monitor is not linked to us (a refused link, a node we may not see).
    bool tapInputFlows(AudioObjectID tap) const;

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
    void relinkSoon() override;
    void relinkAggregates();
    // Whether a node is one of our tap sinks or aggregate filters; the caller holds `mutex`.
    bool isOurs(std::uint32_t nodeID) const override;
    // Under the loop lock: true when there was a link to remove.
    bool unlinkInputsLocked(AggregateRecord& aggregate);

    // Loop thread: the daemon answered the sync `seq`; filters waiting for it go, from the loop's
    // next turn rather than from within the core's event.
    void syncAnswered(int seq) override;
    void releaseAnsweredFilters();
    // Under the loop lock, on either thread: asks the daemon for the aggregate's filter with its
    // ports; false (and nothing left behind) when it could not be asked.
    bool makeFilter(AggregateRecord& aggregate);
    // Any thread, under `mutex`: the loop thread makes the aggregate's filter at its next turn, so
    // the thread that created the aggregate neither waits for the loop nor builds the filter.
    void askForFilter(const std::shared_ptr<AggregateRecord>& aggregate);
    // Loop thread: makes the filters asked for whose aggregates are still alive; one that cannot
    // be made leaves its aggregate failed.
    void makeAskedFilters();
    // Under the loop lock: the filter and its links go.
    void releaseAggregateLocked(AggregateRecord& aggregate);
    // Under `mutex`: an aggregate destroyed in this turn whose taps' sinks were handed over to the
    // taps `wanted` names takes `wanted`'s place, keeping its filter; false when there is none.
    bool takeOverRetiredFilter(const AggregateRecord& wanted);
    // Any thread but the data thread: no cycle of the data thread reaches the IO proc any more.
    void stopAllProcs(AggregateRecord& aggregate);
};

// The filter's process callback (data thread).
void processAggregate(void* data, spa_io_position* position) noexcept;

} // namespace pipewire
