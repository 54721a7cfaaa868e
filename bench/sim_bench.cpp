// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated audio system's cost per 512-frame cycle with a busy desktop: 60 playing
// processes, 50 of them tapped, each tap on its own aggregate with a started IO proc that copies
// its input to its output. A cycle lasts 10.7 ms of audio at 48 kHz; the simulation should use a
// small part of that so it is never the bottleneck of the program it stands under.

#include "platform/sim/SimulatedAudioHardware.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace {

using namespace coreaudio;

void BM_SimulatedCycle(benchmark::State& state)
{
    const int processCount = int(state.range(0));
    const int tapCount = int(state.range(1));
    sim::Scenario scenario;
    sim::DeviceSpec speakers;
    speakers.uid = "speakers";
    speakers.output = {2};
    sim::DeviceSpec usb = speakers;
    usb.uid = "usb";
    scenario.devices = {speakers, usb};
    for (int i = 0; i < processCount; ++i) {
        sim::ProcessSpec p;
        p.pid = 1000 + i;
        p.running = true;
        p.signal = {i % 2 ? sim::SignalSpec::Type::Tune : sim::SignalSpec::Type::Sine, 200.0 + i, 0.01f};
        scenario.processes.push_back(p);
    }
    sim::SimulatedAudioHardware hw;
    hw.load(scenario, nullptr);

    const auto copy = std::make_shared<AudioDeviceIOBlock>(
        [](const AudioTimeStamp*, const AudioBufferList* in, const AudioTimeStamp*, AudioBufferList* out,
           const AudioTimeStamp*) {
            std::memcpy(out->mBuffers[0].mData, in->mBuffers[0].mData,
                        std::min(in->mBuffers[0].mDataByteSize, out->mBuffers[0].mDataByteSize));
        });
    for (int i = 0; i < tapCount; ++i) {
        CATapDescription tap = CATapDescription::stereoMixdownOfProcesses({hw.processObjectID(1000 + i)});
        tap.uuid = QUuid::createUuid();
        tap.muteBehavior = CATapMutedWhenTapped;
        AudioObjectID tapID = 0, agg = 0;
        hw.createProcessTap(tap, &tapID);
        const QString outputs = i % 3 ? "speakers" : "usb";
        hw.createAggregateDevice({{"uid", QUuid::createUuid().toString()},
                                  {"master", outputs},
                                  {"private", true},
                                  {"subdevices", QVariantList{QVariantMap{{"uid", outputs}}}},
                                  {"taps", QVariantList{QVariantMap{{"uid", tap.uuid.toString()}}}}},
                                 &agg);
        AudioDeviceIOProcID proc = nullptr;
        hw.createIOProcID(&proc, agg, nullptr, copy);
        hw.startDevice(agg, proc);
    }
    for (auto _ : state)
        hw.advance(512);
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()) * 512, benchmark::Counter::kIsRate);
    // Above 1 the simulation renders faster than real time; the margin is what is left over.
    state.counters["x realtime"] =
        benchmark::Counter(double(state.iterations()) * 512 / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SimulatedCycle)->Args({6, 0})->Args({60, 50})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
