// SPDX-License-Identifier: GPL-3.0-or-later
// Runs on the IO thread: no allocation, no lock, no system call, no logging (the first-cycle trace
// lines aside), no exception.
#include "audio/render/TapRenderer.h"

#include "audio/common/DebugLog.h"
#include "audio/dsp/EQProcessor.h"
#include "audio/dsp/VectorOps.h"
#include "audio/render/RenderTrace.h"
#include "audio/render/TapRenderState.h"
#include "platform/coreaudio/CoreAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using coreaudio::AudioBuffer;
using coreaudio::AudioBufferList;

namespace TapRenderer {

namespace {

constexpr std::int64_t bytesPerSample = sizeof(float);
// A change smaller than this is not ramped but taken at once.
constexpr float rampSnapDistance = 0.0005f;
// An input peak above this counts as audio for the capture-permission check.
constexpr float silenceFloor = 0.00001f;

std::int64_t channelStride(const AudioBuffer& buffer) noexcept
{
    return buffer.mNumberChannels == 0 ? 1 : std::int64_t(buffer.mNumberChannels);
}

// Frames the buffer holds whole, at `stride` samples each.
std::int64_t framesIn(const AudioBuffer& buffer, std::int64_t stride) noexcept
{
    return std::int64_t(buffer.mDataByteSize) / (bytesPerSample * stride);
}

// Reads channel `channel` of the n frames from frame `offset` on; frames the buffer lacks are
// silence.
void readChannel(const AudioBuffer& buffer, std::int64_t channel, std::int64_t offset, float* destination,
                 std::int64_t n) noexcept
{
    const std::int64_t stride = channelStride(buffer);
    const std::int64_t available = std::clamp<std::int64_t>(framesIn(buffer, stride) - offset, 0, n);
    const float* data = static_cast<const float*>(buffer.mData) + stride * offset;
    if (stride == 1) {
        std::memcpy(destination, data, std::size_t(available) * sizeof(float));
    } else {
        for (std::int64_t i = 0; i < available; ++i)
            destination[i] = data[stride * i + channel];
    }
    std::fill(destination + available, destination + n, 0.0f);
}

// The n frames from frame `offset` on.
void readInput(const AudioBufferList* input, std::int64_t offset, float* left, float* right,
               std::int64_t n) noexcept
{
    const coreaudio::UInt32 bufferCount = input ? input->mNumberBuffers : 0;
    if (bufferCount >= 2 && input->mBuffers[0].mData && input->mBuffers[1].mData) {
        // Split channels; a buffer that carries more than one uses its first.
        readChannel(input->mBuffers[0], 0, offset, left, n);
        readChannel(input->mBuffers[1], 0, offset, right, n);
    } else if (bufferCount >= 1 && input->mBuffers[0].mData) {
        const AudioBuffer& buffer = input->mBuffers[0];
        const bool stereo = buffer.mNumberChannels >= 2;
        readChannel(buffer, 0, offset, left, n);
        readChannel(buffer, stereo ? 1 : 0, offset, right, n);
    } else {
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
    }
}

// Writes one channel's samples into the first channel of the n frames from frame `offset` on and
// zeroes those frames' other channels, as far as the buffer reaches.
void writeFirstChannel(AudioBuffer& buffer, const float* source, std::int64_t offset, std::int64_t n) noexcept
{
    const std::int64_t stride = channelStride(buffer);
    const std::int64_t frames = std::clamp<std::int64_t>(framesIn(buffer, stride) - offset, 0, n);
    float* data = static_cast<float*>(buffer.mData) + stride * offset;
    if (stride == 1) {
        std::memcpy(data, source, std::size_t(frames) * sizeof(float));
        return;
    }
    for (std::int64_t i = 0; i < frames; ++i) {
        data[stride * i] = source[i];
        std::fill(data + stride * i + 1, data + stride * (i + 1), 0.0f);
    }
}

// Zeroes each output buffer after the first two that has data, over the n frames a cycle renders.
void zeroFurtherBuffers(AudioBufferList* output, std::int64_t n) noexcept
{
    for (coreaudio::UInt32 k = 2; k < output->mNumberBuffers; ++k) {
        AudioBuffer& extra = output->mBuffers[k];
        if (extra.mData) {
            const std::int64_t bytes =
                std::min<std::int64_t>(extra.mDataByteSize, bytesPerSample * n * channelStride(extra));
            std::memset(extra.mData, 0, std::size_t(bytes));
        }
    }
}

bool splitOutput(const AudioBufferList* output) noexcept
{
    return output->mNumberBuffers >= 2 && output->mBuffers[0].mData && output->mBuffers[1].mData;
}

// Writes the n frames from frame `offset` on (the buffers' further channels, beyond the first two
// buffers, are the caller's to zero).
void writeOutput(AudioBufferList* output, const float* left, const float* right, std::int64_t offset,
                 std::int64_t n) noexcept
{
    AudioBuffer& first = output->mBuffers[0];
    if (splitOutput(output)) {
        writeFirstChannel(first, left, offset, n);
        writeFirstChannel(output->mBuffers[1], right, offset, n);
        return;
    }
    if (!first.mData)
        return;
    // The cycle's length came from this buffer's own size, so all n frames fit.
    const std::int64_t channels = first.mNumberChannels;
    float* data = static_cast<float*>(first.mData) + std::max<std::int64_t>(channels, 1) * offset;
    if (channels >= 2) {
        for (std::int64_t i = 0; i < n; ++i) {
            float* frame = data + channels * i;
            frame[0] = left[i];
            frame[1] = right[i];
            std::fill(frame + 2, frame + channels, 0.0f);
        }
    } else {
        for (std::int64_t i = 0; i < n; ++i)
            data[i] = (left[i] + right[i]) * 0.5f;
    }
}

// Where a cycle reads its two channels and where it writes them.
struct StereoPath {
    const float* inL;
    const float* inR;
    float* outL;
    float* outR;
};

bool disjoint(const float* a, const float* b, std::int64_t n) noexcept
{
    const auto first = reinterpret_cast<std::uintptr_t>(a), second = reinterpret_cast<std::uintptr_t>(b);
    const auto bytes = std::uintptr_t(n) * sizeof(float);
    return first + bytes <= second || second + bytes <= first;
}

// A buffer of one channel with data for at least n frames.
bool holdsMono(const AudioBuffer& buffer, std::int64_t n) noexcept
{
    return buffer.mData && channelStride(buffer) == 1 && framesIn(buffer, 1) >= n;
}

// Split mono buffers in and out, as a PipeWire filter's ports hand them over: the cycle then
// reads the input buffers and writes the output buffers themselves, without the scratch buffers.
// A channel may be rendered in place (its output buffer is its input buffer); any other overlap
// would let one write spoil a sample not yet read, and takes the scratch path.
bool directPath(const AudioBufferList* input, AudioBufferList* output, std::int64_t n,
                StereoPath* path) noexcept
{
    if (!input || input->mNumberBuffers < 2 || output->mNumberBuffers < 2 ||
        !holdsMono(input->mBuffers[0], n) || !holdsMono(input->mBuffers[1], n) ||
        !holdsMono(output->mBuffers[0], n) || !holdsMono(output->mBuffers[1], n))
        return false;
    const auto* inL = static_cast<const float*>(input->mBuffers[0].mData);
    const auto* inR = static_cast<const float*>(input->mBuffers[1].mData);
    auto* outL = static_cast<float*>(output->mBuffers[0].mData);
    auto* outR = static_cast<float*>(output->mBuffers[1].mData);
    if (!(outL == inL || disjoint(outL, inL, n)) || !(outR == inR || disjoint(outR, inR, n)) ||
        !disjoint(outL, inR, n) || !disjoint(outR, inL, n) || !disjoint(outL, outR, n))
        return false;
    *path = {inL, inR, outL, outR};
    return true;
}

// What one cycle does to the gain, decided at its start and carried through its spans.
struct CycleGain {
    float target;
    float gain;
    bool ramps;
    float coefficient;
};

CycleGain beginGain(TapRenderState& render) noexcept
{
    CycleGain cycle{render.isMuted.load(std::memory_order_relaxed)
                        ? 0.0f
                        : render.targetGain.load(std::memory_order_relaxed),
                    render.currentGain.load(std::memory_order_relaxed), false,
                    render.rampCoefficient.load(std::memory_order_relaxed)};
    if (render.isFadingIn.load(std::memory_order_relaxed)) {
        cycle.gain = 0.0f;
        render.isFadingIn.store(false, std::memory_order_relaxed);
    }
    cycle.ramps = std::fabs(cycle.target - cycle.gain) > rampSnapDistance;
    if (!cycle.ramps)
        cycle.gain = cycle.target;
    return cycle;
}

// Writes the input times the gain to the output (the same buffers, in place, on the scratch path).
void applyGain(CycleGain& cycle, const StereoPath& path, std::int64_t n) noexcept
{
    if (cycle.ramps) {
        const float target = cycle.target, coefficient = cycle.coefficient;
        float gain = cycle.gain;
        for (std::int64_t i = 0; i < n; ++i) {
            gain += (target - gain) * coefficient;
            path.outL[i] = path.inL[i] * gain;
            path.outR[i] = path.inR[i] * gain;
        }
        cycle.gain = gain;
    } else {
        const float gain = cycle.gain;
        if (gain != 1.0f) {
            VectorOps::scale(path.inL, path.outL, n, gain);
            VectorOps::scale(path.inR, path.outR, n, gain);
        } else {
            // Unity: the samples pass as they are.
            if (path.outL != path.inL)
                std::memcpy(path.outL, path.inL, std::size_t(n) * sizeof(float));
            if (path.outR != path.inR)
                std::memcpy(path.outR, path.inR, std::size_t(n) * sizeof(float));
        }
    }
}

void updatePeak(std::atomic<float>& stored, float peak) noexcept
{
    const float previous = stored.load(std::memory_order_relaxed);
    stored.store(peak > previous ? peak : 0.82f * previous + 0.18f * peak, std::memory_order_relaxed);
}

// The peaks of one cycle, gathered span by span.
struct CyclePeaks {
    float inputL = 0.0f, inputR = 0.0f, outputL = 0.0f, outputR = 0.0f;
    bool finite = true;
};

// One span of a cycle: the analyser, the gain, the equaliser and the peaks.
void renderSpan(TapRenderState& render, EQProcessor& eq, CycleGain& gain, const StereoPath& path,
                std::int64_t n, bool measureInput, bool spectrum, CyclePeaks& peaks) noexcept
{
    if (measureInput) {
        peaks.inputL = std::max(peaks.inputL, VectorOps::maxMagnitude(path.inL, n));
        peaks.inputR = std::max(peaks.inputR, VectorOps::maxMagnitude(path.inR, n));
    }
    if (spectrum)
        render.spectrum.push(path.inL, path.inR, n);
    applyGain(gain, path, n);
    eq.process(path.outL, path.outR, n);
    const float peakL = VectorOps::finitePeak(path.outL, n);
    const float peakR = VectorOps::finitePeak(path.outR, n);
    if (!std::isfinite(peakL) || !std::isfinite(peakR)) {
        peaks.finite = false;
    } else {
        peaks.outputL = std::max(peaks.outputL, peakL);
        peaks.outputR = std::max(peaks.outputR, peakR);
    }
}

} // namespace

void renderBuffer(TapRenderState& render, EQProcessor& eq, const AudioBufferList* input,
                  AudioBufferList* output) noexcept
{
    if (!output || output->mNumberBuffers == 0)
        return;
    const bool traceFirstCycle =
        render.renderedFrames.load(std::memory_order_relaxed) == 0 && DebugLog::isEnabled();
    if (traceFirstCycle)
        DebugLog::log(RenderTrace::firstCallback(input, output));

    const AudioBuffer& first = output->mBuffers[0];
    const std::int64_t bytesPerFrame = bytesPerSample * channelStride(first);
    if (std::int64_t(first.mDataByteSize) < bytesPerFrame)
        return;
    const std::int64_t n =
        std::min(std::int64_t(first.mDataByteSize) / bytesPerFrame, render.cycleCapacity());
    // Whether the tap hears anything is a question about what reaches it, not about what we make
    // of it: a muted or zero-volume application still delivers its audio here. Once a cycle has
    // answered it, only the first cycle's trace needs the input peaks again.
    const bool measureInput = traceFirstCycle || !render.sawAudio.load(std::memory_order_relaxed);
    const bool spectrum = render.spectrumEnabled.load(std::memory_order_relaxed);
    CycleGain gain = beginGain(render);
    CyclePeaks peaks;
    StereoPath path;
    const bool direct = directPath(input, output, n, &path);
    if (direct) {
        renderSpan(render, eq, gain, path, n, measureInput, spectrum, peaks);
    } else {
        float* left = render.scratchL();
        float* right = render.scratchR();
        const std::int64_t span = render.scratchFrames();
        for (std::int64_t offset = 0; offset < n; offset += span) {
            const std::int64_t frames = std::min(span, n - offset);
            readInput(input, offset, left, right, frames);
            path = {left, right, left, right};
            renderSpan(render, eq, gain, path, frames, measureInput, spectrum, peaks);
            writeOutput(output, left, right, offset, frames);
        }
    }
    render.currentGain.store(gain.gain, std::memory_order_relaxed);
    if (peaks.inputL > silenceFloor || peaks.inputR > silenceFloor)
        render.sawAudio.store(true, std::memory_order_relaxed);

    if (!peaks.finite) {
        // An inf or NaN from the application, or a filter that blew up, would stay in the filter
        // state for good and reach the device: this cycle is silence and the filters start afresh.
        eq.resetState();
        if (direct) {
            std::fill(path.outL, path.outL + n, 0.0f);
            std::fill(path.outR, path.outR + n, 0.0f);
        } else {
            std::fill(render.scratchL(), render.scratchL() + render.scratchFrames(), 0.0f);
            std::fill(render.scratchR(), render.scratchR() + render.scratchFrames(), 0.0f);
            for (std::int64_t offset = 0; offset < n; offset += render.scratchFrames()) {
                writeOutput(output, render.scratchL(), render.scratchR(), offset,
                            std::min(render.scratchFrames(), n - offset));
            }
        }
        peaks.outputL = peaks.outputR = 0.0f;
    }
    updatePeak(render.peakL, peaks.outputL);
    updatePeak(render.peakR, peaks.outputR);
    if (direct || splitOutput(output))
        zeroFurtherBuffers(output, n);

    if (traceFirstCycle) {
        DebugLog::log(RenderTrace::firstPeaks(peaks.inputL, peaks.inputR, peaks.outputL, peaks.outputR,
                                              render.currentGain.load(std::memory_order_relaxed), n));
    }
    render.renderedFrames.store(render.renderedFrames.load(std::memory_order_relaxed) + std::uint64_t(n),
                                std::memory_order_relaxed);
    render.lastRenderHostTime.store(coreaudio::AudioGetCurrentHostTime(), std::memory_order_relaxed);
}

void writeSilence(AudioBufferList* output) noexcept
{
    for (coreaudio::UInt32 k = 0; output && k < output->mNumberBuffers; ++k) {
        AudioBuffer& buffer = output->mBuffers[k];
        if (buffer.mData)
            std::memset(buffer.mData, 0, buffer.mDataByteSize);
    }
}

coreaudio::AudioDeviceIOBlockRef makeIOBlock(std::weak_ptr<TapRenderState> render,
                                             std::weak_ptr<EQProcessor> eq)
{
    return std::make_shared<coreaudio::AudioDeviceIOBlock>(
        [render = std::move(render), eq = std::move(eq)](
            const coreaudio::AudioTimeStamp*, const AudioBufferList* input, const coreaudio::AudioTimeStamp*,
            AudioBufferList* output, const coreaudio::AudioTimeStamp*) {
            const std::shared_ptr<TapRenderState> liveRender = render.lock();
            const std::shared_ptr<EQProcessor> liveEQ = liveRender ? eq.lock() : nullptr;
            if (liveRender && liveEQ)
                renderBuffer(*liveRender, *liveEQ, input, output);
            else
                writeSilence(output);
        });
}

} // namespace TapRenderer
