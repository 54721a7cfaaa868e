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

// Reads channel `channel` of the first n frames; frames the buffer lacks are silence.
void readChannel(const AudioBuffer& buffer, std::int64_t channel, float* destination, std::int64_t n) noexcept
{
    const std::int64_t stride = channelStride(buffer);
    const std::int64_t available = std::min(n, framesIn(buffer, stride));
    const float* data = static_cast<const float*>(buffer.mData);
    if (stride == 1) {
        std::memcpy(destination, data, std::size_t(available) * sizeof(float));
    } else {
        for (std::int64_t i = 0; i < available; ++i)
            destination[i] = data[stride * i + channel];
    }
    std::fill(destination + available, destination + n, 0.0f);
}

void readInput(const AudioBufferList* input, float* left, float* right, std::int64_t n) noexcept
{
    const coreaudio::UInt32 bufferCount = input ? input->mNumberBuffers : 0;
    if (bufferCount >= 2 && input->mBuffers[0].mData && input->mBuffers[1].mData) {
        // Split channels; a buffer that carries more than one uses its first.
        readChannel(input->mBuffers[0], 0, left, n);
        readChannel(input->mBuffers[1], 0, right, n);
    } else if (bufferCount >= 1 && input->mBuffers[0].mData) {
        const AudioBuffer& buffer = input->mBuffers[0];
        const bool stereo = buffer.mNumberChannels >= 2;
        readChannel(buffer, 0, left, n);
        readChannel(buffer, stereo ? 1 : 0, right, n);
    } else {
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
    }
}

// Writes one channel's samples into the first channel of each frame and zeroes the frame's other
// channels, as far as the buffer reaches.
void writeFirstChannel(AudioBuffer& buffer, const float* source, std::int64_t n) noexcept
{
    const std::int64_t stride = channelStride(buffer);
    const std::int64_t frames = std::min(n, framesIn(buffer, stride));
    float* data = static_cast<float*>(buffer.mData);
    if (stride == 1) {
        std::memcpy(data, source, std::size_t(frames) * sizeof(float));
        return;
    }
    for (std::int64_t i = 0; i < frames; ++i) {
        data[stride * i] = source[i];
        std::fill(data + stride * i + 1, data + stride * (i + 1), 0.0f);
    }
}

void writeOutput(AudioBufferList* output, const float* left, const float* right, std::int64_t n) noexcept
{
    AudioBuffer& first = output->mBuffers[0];
    if (output->mNumberBuffers >= 2 && first.mData && output->mBuffers[1].mData) {
        writeFirstChannel(first, left, n);
        writeFirstChannel(output->mBuffers[1], right, n);
        for (coreaudio::UInt32 k = 2; k < output->mNumberBuffers; ++k) {
            AudioBuffer& extra = output->mBuffers[k];
            if (extra.mData) {
                const std::int64_t bytes =
                    std::min<std::int64_t>(extra.mDataByteSize, bytesPerSample * n * channelStride(extra));
                std::memset(extra.mData, 0, std::size_t(bytes));
            }
        }
        return;
    }
    if (!first.mData)
        return;
    // n came from this buffer's own size, so all n frames fit.
    float* data = static_cast<float*>(first.mData);
    const std::int64_t channels = first.mNumberChannels;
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

void applyGain(TapRenderState& render, float* left, float* right, std::int64_t n) noexcept
{
    const float target = render.isMuted.load(std::memory_order_relaxed)
                             ? 0.0f
                             : render.targetGain.load(std::memory_order_relaxed);
    float gain = render.currentGain.load(std::memory_order_relaxed);
    if (render.isFadingIn.load(std::memory_order_relaxed)) {
        gain = 0.0f;
        render.isFadingIn.store(false, std::memory_order_relaxed);
    }
    if (std::fabs(target - gain) > rampSnapDistance) {
        const float coefficient = render.rampCoefficient.load(std::memory_order_relaxed);
        for (std::int64_t i = 0; i < n; ++i) {
            gain += (target - gain) * coefficient;
            left[i] *= gain;
            right[i] *= gain;
        }
    } else {
        gain = target;
        if (gain != 1.0f) {
            VectorOps::scale(left, n, gain);
            VectorOps::scale(right, n, gain);
        }
    }
    render.currentGain.store(gain, std::memory_order_relaxed);
}

void updatePeak(std::atomic<float>& stored, float peak) noexcept
{
    const float previous = stored.load(std::memory_order_relaxed);
    stored.store(peak > previous ? peak : 0.82f * previous + 0.18f * peak, std::memory_order_relaxed);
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
        std::min(std::int64_t(first.mDataByteSize) / bytesPerFrame, render.scratchCapacity());
    float* left = render.scratchL();
    float* right = render.scratchR();

    readInput(input, left, right, n);
    // Whether the tap hears anything is a question about what reaches it, not about what we make
    // of it: a muted or zero-volume application still delivers its audio here. Once a cycle has
    // answered it, only the first cycle's trace needs the input peaks again.
    const bool measureInput = traceFirstCycle || !render.sawAudio.load(std::memory_order_relaxed);
    const float inputPeakL = measureInput ? VectorOps::maxMagnitude(left, n) : 0.0f;
    const float inputPeakR = measureInput ? VectorOps::maxMagnitude(right, n) : 0.0f;
    if (inputPeakL > silenceFloor || inputPeakR > silenceFloor)
        render.sawAudio.store(true, std::memory_order_relaxed);

    if (render.spectrumEnabled.load(std::memory_order_relaxed))
        render.spectrum.push(left, right, n);

    applyGain(render, left, right, n);
    eq.process(left, right, n);
    if (!VectorOps::isFinite(left, n) || !VectorOps::isFinite(right, n)) {
        // An inf or NaN from the application, or a filter that blew up, would stay in the filter
        // state for good and reach the device: this cycle is silence and the filters start afresh.
        eq.resetState();
        std::fill(left, left + n, 0.0f);
        std::fill(right, right + n, 0.0f);
    }

    const float peakL = VectorOps::maxMagnitude(left, n);
    const float peakR = VectorOps::maxMagnitude(right, n);
    updatePeak(render.peakL, peakL);
    updatePeak(render.peakR, peakR);

    writeOutput(output, left, right, n);

    if (traceFirstCycle) {
        DebugLog::log(RenderTrace::firstPeaks(inputPeakL, inputPeakR, peakL, peakR,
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
