// SPDX-License-Identifier: GPL-3.0-or-later
// The aggregate filter's process callback. It runs on PipeWire's data thread, for every
// aggregate of the program in turn: no allocation, no lock, no logging, no Qt. The buffer lists
// handed to the IO block point straight at the ports' own buffers for this quantum. Each cycle
// also stamps which taps' monitors handed us a buffer, which the main thread reads (relaxed: the
// stamp stands alone) to tell a silent tap from one that receives nothing. With no IO proc the
// filter plays silence, or, while its application is handed back on the way out, the tap's input
// as it is (the flag stands alone too). A port buffer is used only once the loop thread has found
// its memory mapped whole (see PortBufferCheck); any other counts as no buffer.
#include "PipeWireAudioHardware_p.h"
#include "PortBufferCheck.h"

#include "platform/coreaudio/CoreAudio.h"

#include <algorithm>
#include <cstring>

namespace pipewire {

using namespace coreaudio;

namespace {

// The samples of a buffer taken from a port (null: none, not mapped, or not mapped whole).
float* samplesOf(pw_buffer* buffer) noexcept
{
    if (!PortBufferCheck::usable(buffer) || !buffer->buffer || buffer->buffer->n_datas == 0)
        return nullptr;
    return static_cast<float*>(buffer->buffer->datas[0].data);
}

} // namespace

void processAggregate(void* data, spa_io_position* position) noexcept
{
    auto* aggregate = static_cast<AggregateRecord*>(data);
    std::uint32_t frames =
        position ? std::min<std::uint32_t>(std::uint32_t(position->clock.duration), kMaxQuantum) : 0;
    if (frames == 0)
        return;
    // Marked before the proc is loaded; the main thread clears the proc, then waits for the mark
    // to drop (see LoopAggregateLinks::stopAllProcs).
    aggregate->inCycle.store(true);
    IOProc* proc = aggregate->running.load();

    // Every port's buffer is taken before any is touched: the cycle's length comes from the graph,
    // a buffer's size from its link's negotiation, and a cycle longer than a buffer holds would
    // write past the buffer's memory. The cycle is cut to what the smallest buffer holds.
    // Every input buffer is taken each cycle, played or not: taking one hands the previous one
    // back to the tap sink's monitor, which otherwise runs out of buffers and falls silent for good.
    const std::size_t inputs = aggregate->inputPorts.size();
    const std::size_t ports =
        std::min(inputs + aggregate->outputPorts.size(), aggregate->cycleBuffers.size());
    for (std::size_t k = 0; k < ports; ++k) {
        void* port = k < inputs ? aggregate->inputPorts[k] : aggregate->outputPorts[k - inputs];
        pw_buffer* buffer = pw_filter_dequeue_buffer(port);
        aggregate->cycleBuffers[k] = buffer;
        if (samplesOf(buffer))
            frames = std::min<std::uint32_t>(frames, buffer->buffer->datas[0].maxsize / sizeof(float));
    }
    const UInt32 bytes = frames * UInt32(sizeof(float));

    AudioBufferList* input = proc ? proc->input() : nullptr;
    const bool passThrough = !proc && aggregate->passThrough.load(std::memory_order_relaxed);
    const float* passed[2] = {nullptr, nullptr}; // the first tap's left and right, played as they are
    const std::uint64_t now = AudioGetCurrentHostTime();
    for (std::size_t k = 0; k < inputs && k < ports; ++k) {
        float* buffer = samplesOf(aggregate->cycleBuffers[k]);
        // Two ports per tap, left then right.
        if (buffer && k / 2 < aggregate->tapInputHostTime.size())
            aggregate->tapInputHostTime[k / 2].store(now, std::memory_order_relaxed);
        if (passThrough && k < 2)
            passed[k] = buffer;
        if (!input)
            continue;
        input->mBuffers[k].mData = buffer ? buffer : aggregate->silence.data();
        input->mBuffers[k].mDataByteSize = bytes;
    }

    // The first two outputs carry the left and right signal (the IO block's first two buffers).
    AudioBufferList* output = proc ? proc->output() : nullptr;
    for (std::size_t k = 0; k + inputs < ports; ++k) {
        pw_buffer* taken = aggregate->cycleBuffers[k + inputs];
        float* buffer = samplesOf(taken);
        if (buffer) {
            spa_chunk* chunk = taken->buffer->datas[0].chunk;
            chunk->offset = 0;
            chunk->size = bytes;
            chunk->stride = sizeof(float);
            chunk->flags = 0;
        }
        if (!proc) {
            if (!buffer)
                continue;
            if (k < 2 && passed[k])
                std::memcpy(buffer, passed[k], bytes);
            else
                std::memset(buffer, 0, bytes);
            continue;
        }
        AudioBuffer& slot = output->mBuffers[k];
        slot.mData = buffer ? buffer : aggregate->discard.data();
        slot.mDataByteSize = bytes;
        std::memset(slot.mData, 0, bytes); // what the block leaves unwritten is silence
    }
    if (proc && frames > 0) {
        const AudioTimeStamp stamp{proc->sampleTime, now};
        (*proc->block)(&stamp, input, &stamp, output, &stamp);
        proc->sampleTime += frames;
    }
    for (std::size_t k = 0; k < ports; ++k) {
        void* port = k < inputs ? aggregate->inputPorts[k] : aggregate->outputPorts[k - inputs];
        if (aggregate->cycleBuffers[k])
            pw_filter_queue_buffer(port, aggregate->cycleBuffers[k]);
        aggregate->cycleBuffers[k] = nullptr;
    }
    aggregate->inCycle.store(false);
}

} // namespace pipewire
