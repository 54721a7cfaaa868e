// SPDX-License-Identifier: GPL-3.0-or-later
// The aggregate filter's process callback. It runs on PipeWire's data thread, for every
// aggregate of the program in turn: no allocation, no lock, no logging, no Qt. The buffer lists
// handed to the IO block point straight at the ports' own buffers for this quantum.
#include "PipeWireAudioHardware_p.h"

#include "platform/coreaudio/CoreAudio.h"

#include <algorithm>
#include <cstring>

namespace pipewire {

using namespace coreaudio;

void processAggregate(void* data, spa_io_position* position) noexcept
{
    auto* aggregate = static_cast<AggregateRecord*>(data);
    const std::uint32_t frames =
        position ? std::min<std::uint32_t>(std::uint32_t(position->clock.duration), kMaxQuantum) : 0;
    if (frames == 0)
        return;
    // Marked before the proc is loaded; the main thread clears the proc, then waits for the mark
    // to drop (see Impl::stopAllProcs).
    aggregate->inCycle.store(true);
    IOProc* proc = aggregate->running.load();
    const UInt32 bytes = frames * UInt32(sizeof(float));

    AudioBufferList* output = proc ? proc->output() : nullptr;
    for (std::size_t k = 0; k < aggregate->outputPorts.size(); ++k) {
        auto* buffer = static_cast<float*>(pw_filter_get_dsp_buffer(aggregate->outputPorts[k], frames));
        if (!proc) {
            if (buffer)
                std::memset(buffer, 0, bytes);
            continue;
        }
        AudioBuffer& slot = output->mBuffers[k];
        slot.mData = buffer ? buffer : aggregate->discard.data();
        slot.mDataByteSize = bytes;
        std::memset(slot.mData, 0, bytes); // what the block leaves unwritten is silence
    }
    // Every input buffer is taken each cycle, played or not: taking one hands the previous one
    // back to the tap sink's monitor, which otherwise runs out of buffers and falls silent for good.
    AudioBufferList* input = proc ? proc->input() : nullptr;
    for (std::size_t k = 0; k < aggregate->inputPorts.size(); ++k) {
        void* buffer = pw_filter_get_dsp_buffer(aggregate->inputPorts[k], frames);
        if (!input)
            continue;
        input->mBuffers[k].mData = buffer ? buffer : aggregate->silence.data();
        input->mBuffers[k].mDataByteSize = bytes;
    }
    if (proc) {
        const AudioTimeStamp now{proc->sampleTime, AudioGetCurrentHostTime()};
        (*proc->block)(&now, input, &now, output, &now);
        proc->sampleTime += frames;
    }
    aggregate->inCycle.store(false);
}

} // namespace pipewire
