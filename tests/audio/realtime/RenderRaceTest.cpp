// SPDX-License-Identifier: GPL-3.0-or-later
// Built with ThreadSanitizer: one thread renders cycles through the IO block while the main
// thread writes what it may write during a tap's life (gains, mute, the spectrum switch,
// equaliser updates, peak decay, the saw-audio reset) and takes spectrum snapshots. Any data race
// ends the program with a report.

#include "audio/dsp/EQProcessor.h"
#include "audio/render/TapRenderState.h"
#include "audio/render/TapRenderer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main()
{

    auto render = std::make_shared<TapRenderState>(TapRenderState::defaultCycleCapacity, 48000);
    auto eq = std::make_shared<EQProcessor>(48000);
    const coreaudio::AudioDeviceIOBlockRef block = TapRenderer::makeIOBlock(render, eq);

    constexpr int cycles = 3000;
    std::atomic<bool> done{false};
    std::thread io([&] {
        // Every other cycle one interleaved stereo buffer (the scratch path), then two mono buffers
        // in and two out (rendered straight from the input buffers into the output buffers).
        std::vector<std::byte> inBytes(coreaudio::audioBufferListSize(2)),
            outBytes(coreaudio::audioBufferListSize(2)), splitInBytes(coreaudio::audioBufferListSize(2)),
            splitOutBytes(coreaudio::audioBufferListSize(2));
        std::vector<float> inSamples(1024), outSamples(1024);
        for (std::size_t i = 0; i < inSamples.size(); ++i)
            inSamples[i] = (i % 50) / 50.0f - 0.5f;
        auto* in = reinterpret_cast<coreaudio::AudioBufferList*>(inBytes.data());
        auto* out = reinterpret_cast<coreaudio::AudioBufferList*>(outBytes.data());
        in->mNumberBuffers = out->mNumberBuffers = 1;
        in->mBuffers[0] = {2, 4096, inSamples.data()};
        out->mBuffers[0] = {2, 4096, outSamples.data()};
        auto* splitIn = reinterpret_cast<coreaudio::AudioBufferList*>(splitInBytes.data());
        auto* splitOut = reinterpret_cast<coreaudio::AudioBufferList*>(splitOutBytes.data());
        splitIn->mNumberBuffers = splitOut->mNumberBuffers = 2;
        for (coreaudio::UInt32 k = 0; k < 2; ++k) {
            splitIn->mBuffers[k] = {1, 2048, inSamples.data() + 512 * k};
            splitOut->mBuffers[k] = {1, 2048, outSamples.data() + 512 * k};
        }
        for (int cycle = 0; cycle < cycles; ++cycle) {
            if (cycle % 2)
                (*block)(nullptr, splitIn, nullptr, splitOut, nullptr);
            else
                (*block)(nullptr, in, nullptr, out, nullptr);
        }
        done.store(true);
    });

    const EQSettings settings[] = {
        {{6, -3, 2, 0, 1, 4, -6, 3, 2, 9}, -4, true},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -2, true},
        {{-12, 0, 0, 5, 0, 0, 0, 0, 0, 1}, 0, false},
    };
    long round = 0;
    while (!done.load()) {
        render->targetGain.store(round % 2 ? 0.2f : 1.8f, std::memory_order_relaxed);
        render->isMuted.store(round % 5 == 0, std::memory_order_relaxed);
        render->spectrumEnabled.store(round % 3 != 0, std::memory_order_relaxed);
        eq->update(settings[round % 3]);
        eq->update(settings[(round + 1) % 3]); // a second update while the first may be pending
        render->peakL.store(render->peakL.load(std::memory_order_relaxed) * 0.9f, std::memory_order_relaxed);
        render->peakR.store(render->peakR.load(std::memory_order_relaxed) * 0.9f, std::memory_order_relaxed);
        render->sawAudio.store(false, std::memory_order_relaxed);
        if (round % 4 == 0)
            render->spectrum.snapshot();
        ++round;
    }
    io.join();
    std::printf("rendered %llu frames against %ld main-thread rounds\n",
                static_cast<unsigned long long>(render->renderedFrames.load()), round);
    return render->renderedFrames.load() == std::uint64_t(cycles) * 512 ? EXIT_SUCCESS : EXIT_FAILURE;
}
