// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of one tap's IO cycle per frame, against the plain scalar equaliser measured in the
// same run: ten transposed direct form II sections per channel, one channel after the other.

#include "audio/dsp/EQProcessor.h"
#include "audio/dsp/StereoBiquadCascade.h"
#include "audio/eq/BiquadCoefficients.h"
#include "audio/eq/EQBands.h"
#include "audio/render/TapRenderState.h"
#include "audio/render/TapRenderer.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr std::int64_t framesPerCycle = 512;
constexpr float sampleRate = 48000;
// Every band active.
const std::vector<float> bandGains{6.5f, -5.5f, 4, 2, -3, 3.5f, 2.5f, -4, 5.5f, 6.5f};

std::vector<float> noise(std::size_t n)
{
    std::mt19937 engine(7);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> samples(n);
    for (float& s : samples)
        s = dist(engine);
    return samples;
}

// One interleaved stereo buffer as the platform hands it over.
struct StereoBufferList {
    explicit StereoBufferList(std::vector<float> initial) : samples(std::move(initial))
    {
        list.mNumberBuffers = 1;
        list.mBuffers[0] = {2, coreaudio::UInt32(samples.size() * sizeof(float)), samples.data()};
    }
    std::vector<float> samples;
    coreaudio::AudioBufferList list;
};

StereoBiquadCascade::Sections bandSections()
{
    StereoBiquadCascade::Sections sections;
    for (std::size_t k = 0; k < sections.size(); ++k)
        sections[k] = BiquadCoefficients::peaking(bandGains[k], EQBands::frequencies[k], sampleRate);
    return sections;
}

void reportPerFrame(benchmark::State& state, std::int64_t framesPerIteration)
{
    state.counters["frame"] =
        benchmark::Counter(double(framesPerIteration),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

struct Tap {
    Tap() : render(TapRenderState::defaultCycleCapacity, sampleRate), eq(sampleRate)
    {
        render.rampCoefficient.store(0.0010411f);
        eq.update(EQSettings{bandGains, -4.0f, true});
    }
    TapRenderState render;
    EQProcessor eq;
};

// The reference: scalar sections, left channel then right channel.
void BM_ReferenceEqualiser(benchmark::State& state)
{
    const std::vector<float> input = noise(2 * framesPerCycle);
    std::vector<float> left(framesPerCycle), right(framesPerCycle);
    StereoBiquadCascade cascade;
    cascade.setSections(bandSections());
    for (auto _ : state) {
        std::memcpy(left.data(), input.data(), sizeof(float) * framesPerCycle);
        std::memcpy(right.data(), input.data() + framesPerCycle, sizeof(float) * framesPerCycle);
        cascade.processReference(left.data(), right.data(), framesPerCycle, 0.63f);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportPerFrame(state, framesPerCycle);
}
BENCHMARK(BM_ReferenceEqualiser);

// The pipelined kernel alone, over the same input: argument 4 = four-wide vectors (any
// processor), 8 = eight-wide (AVX2; what process() picks where it can).
void BM_PipelinedEqualiser(benchmark::State& state)
{
    if (state.range(0) == 8 && !StereoBiquadCascade::hasEightWideVectors()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const std::vector<float> input = noise(2 * framesPerCycle);
    std::vector<float> left(framesPerCycle), right(framesPerCycle);
    StereoBiquadCascade cascade;
    cascade.setSections(bandSections());
    for (auto _ : state) {
        std::memcpy(left.data(), input.data(), sizeof(float) * framesPerCycle);
        std::memcpy(right.data(), input.data() + framesPerCycle, sizeof(float) * framesPerCycle);
        if (state.range(0) == 8)
            cascade.processEightWide(left.data(), right.data(), framesPerCycle, 0.63f);
        else
            cascade.processFourWide(left.data(), right.data(), framesPerCycle, 0.63f);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    reportPerFrame(state, framesPerCycle);
}
BENCHMARK(BM_PipelinedEqualiser)->Arg(4)->Arg(8);

// A whole cycle: de-interleave, spectrum (argument 1 = on), a gain that keeps ramping, ten
// bands, peaks, interleave.
void BM_RenderCycle(benchmark::State& state)
{
    Tap tap;
    tap.render.spectrumEnabled.store(state.range(0) != 0);
    StereoBufferList input(noise(2 * framesPerCycle));
    StereoBufferList output(std::vector<float>(2 * framesPerCycle));
    bool up = false;
    for (auto _ : state) {
        // Alternating far-apart targets keep the per-frame ramp running every cycle.
        tap.render.targetGain.store((up = !up) ? 1.0f : 0.1f, std::memory_order_relaxed);
        TapRenderer::renderBuffer(tap.render, tap.eq, &input.list, &output.list);
        benchmark::DoNotOptimize(output.samples.data());
    }
    reportPerFrame(state, framesPerCycle);
}
BENCHMARK(BM_RenderCycle)->Arg(0)->Arg(1);

// A steady cycle at unity gain, with the ten-band curve (argument 1 = 1) or flat (0), in the two
// layouts (argument 0): 0 = one interleaved stereo buffer in and out, through the scratch buffers;
// 1 = two mono buffers in and two out, as PipeWire's filter ports hand them over, rendered from the
// input buffers straight into the output buffers.
void BM_SteadyCycle(benchmark::State& state)
{
    TapRenderState render(TapRenderState::defaultCycleCapacity, sampleRate);
    EQProcessor eq(sampleRate);
    render.isFadingIn.store(false);
    render.currentGain.store(1.0f);
    eq.update(state.range(1) ? EQSettings{bandGains, -4.0f, true} : EQSettings::flat());
    const std::vector<float> samples = noise(2 * framesPerCycle);
    StereoBufferList interleavedIn(samples);
    StereoBufferList interleavedOut(std::vector<float>(2 * framesPerCycle));
    std::vector<float> inL(samples.begin(), samples.begin() + framesPerCycle),
        inR(samples.begin() + framesPerCycle, samples.end()), outL(framesPerCycle), outR(framesPerCycle);
    std::vector<std::byte> inBytes(coreaudio::audioBufferListSize(2)),
        outBytes(coreaudio::audioBufferListSize(2));
    auto* splitIn = reinterpret_cast<coreaudio::AudioBufferList*>(inBytes.data());
    auto* splitOut = reinterpret_cast<coreaudio::AudioBufferList*>(outBytes.data());
    const auto bytes = coreaudio::UInt32(framesPerCycle * sizeof(float));
    splitIn->mNumberBuffers = splitOut->mNumberBuffers = 2;
    splitIn->mBuffers[0] = {1, bytes, inL.data()};
    splitIn->mBuffers[1] = {1, bytes, inR.data()};
    splitOut->mBuffers[0] = {1, bytes, outL.data()};
    splitOut->mBuffers[1] = {1, bytes, outR.data()};
    const bool split = state.range(0) != 0;
    for (auto _ : state) {
        if (split)
            TapRenderer::renderBuffer(render, eq, splitIn, splitOut);
        else
            TapRenderer::renderBuffer(render, eq, &interleavedIn.list, &interleavedOut.list);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(interleavedOut.samples.data());
    }
    reportPerFrame(state, framesPerCycle);
}
BENCHMARK(BM_SteadyCycle)->ArgsProduct({{0, 1}, {0, 1}});

// Music stops: one cycle of noise, then 40 cycles (about 0.4 s) of silence while the filters
// ring out. Costs per frame should stay at or below the music's.
void BM_RenderDecayingTail(benchmark::State& state)
{
    constexpr int silentCycles = 40;
    Tap tap;
    StereoBufferList music(noise(2 * framesPerCycle));
    StereoBufferList silence(std::vector<float>(2 * framesPerCycle, 0.0f));
    StereoBufferList output(std::vector<float>(2 * framesPerCycle));
    for (auto _ : state) {
        TapRenderer::renderBuffer(tap.render, tap.eq, &music.list, &output.list);
        for (int cycle = 0; cycle < silentCycles; ++cycle)
            TapRenderer::renderBuffer(tap.render, tap.eq, &silence.list, &output.list);
        benchmark::DoNotOptimize(output.samples.data());
    }
    reportPerFrame(state, framesPerCycle * (silentCycles + 1));
}
BENCHMARK(BM_RenderDecayingTail);

} // namespace

BENCHMARK_MAIN();
