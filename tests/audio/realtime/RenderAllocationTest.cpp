// SPDX-License-Identifier: GPL-3.0-or-later
// Every IO cycle must run without allocating: this program replaces the global allocation
// functions with counting ones and renders cycles of every buffer layout through the IO block,
// with the gain, mute, spectrum and equaliser changing between cycles.

#include "audio/dsp/EQProcessor.h"
#include "audio/render/TapRenderState.h"
#include "audio/render/TapRenderer.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
std::atomic<long> allocations{0};

// Each call bumps the counter before allocating. A zero-byte request asks malloc for one byte, so
// a null result can only mean failure and is turned into bad_alloc.
void* countedAllocation(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* countedAlignedAllocation(std::size_t size, std::align_val_t alignment)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t align = std::size_t(alignment);
    // aligned_alloc wants a size that is a whole multiple of the alignment, so the size is rounded
    // up: 100 bytes at alignment 64 gives (100 + 63) / 64 * 64 = 128.
    if (void* p = std::aligned_alloc(align, (size + align - 1) / align * align))
        return p;
    throw std::bad_alloc();
}
} // namespace

// Replacing the global operator new sends every plain new in the program, library containers
// included, through the counter.
void* operator new(std::size_t size)
{
    return countedAllocation(size);
}
void* operator new[](std::size_t size)
{
    return countedAllocation(size);
}
// The nothrow forms count as well, but return null on failure instead of throwing.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return countedAlignedAllocation(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return countedAlignedAllocation(size, alignment);
}
// Deletes are not counted. Every pointer comes from malloc or aligned_alloc, so free releases each
// of them.
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    std::free(p);
}

namespace {

// Builds an AudioBufferList in raw bytes. Each pair gives a buffer's channel count and its float
// count. For example, {2, 1024} is 1024 floats filled with 0.25, 4096 bytes, two channels.
struct BufferList {
    explicit BufferList(const std::vector<std::pair<unsigned, std::size_t>>& buffers)
        : bytes(coreaudio::audioBufferListSize(buffers.size()))
    {
        list()->mNumberBuffers = coreaudio::UInt32(buffers.size());
        for (std::size_t k = 0; k < buffers.size(); ++k) {
            storage.emplace_back(buffers[k].second, 0.25f);
        }
        // Data pointers are taken only after every storage vector exists.
        for (std::size_t k = 0; k < buffers.size(); ++k)
            list()->mBuffers[k] = {buffers[k].first, coreaudio::UInt32(buffers[k].second * sizeof(float)),
                                   storage[k].data()};
    }
    coreaudio::AudioBufferList* list() { return reinterpret_cast<coreaudio::AudioBufferList*>(bytes.data()); }
    std::vector<std::byte> bytes;
    std::vector<std::vector<float>> storage;
};

int failures = 0;

// Compares the counter with the value taken before the counted calls. Any difference is reported
// and counted as a failure.
void expectNoAllocation(const char* what, long before)
{
    const long made = allocations.load() - before;
    if (made != 0) {
        std::fprintf(stderr, "FAIL: %s allocated %ld times\n", what, made);
        ++failures;
    } else {
        std::printf("ok: %s\n", what);
    }
}

} // namespace

int main()
{
    {
        // The counter must see an allocation, or every "ok" below means nothing.
        const long before = allocations.load();
        // The volatile pointer keeps this new and delete pair from being optimised away, so the
        // probe really reaches the counter.
        int* volatile probe = new int(1);
        delete probe;
        if (allocations.load() == before) {
            std::fprintf(stderr, "FAIL: the allocation counter is not in place\n");
            return EXIT_FAILURE;
        }
    }

    // State, equaliser and block are created before any counting starts, so their allocations
    // never count against a cycle.
    auto render = std::make_shared<TapRenderState>(TapRenderState::defaultCycleCapacity, 48000);
    auto eq = std::make_shared<EQProcessor>(48000);
    const coreaudio::AudioDeviceIOBlockRef block = TapRenderer::makeIOBlock(render, eq);
    const EQSettings loud{{6, -3, 2, 0, 1, 4, -6, 3, 2, 9}, -4, true};
    const EQSettings quiet{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, -2, true};

    struct Layout {
        const char* what;
        std::vector<std::pair<unsigned, std::size_t>> input, output;
    };
    // The "too small" output holds one float, less than a stereo frame. The 40000-float buffers
    // are 20000 stereo frames.
    const Layout layouts[] = {
        {"interleaved stereo", {{2, 1024}}, {{2, 1024}}},
        {"six-channel output", {{4, 2048}}, {{6, 3072}}},
        {"split mono buffers", {{1, 512}, {1, 512}}, {{1, 512}, {1, 512}, {2, 1024}}},
        {"mono output", {{1, 512}}, {{1, 512}}},
        {"buffer above scratch capacity", {{2, 40000}}, {{2, 40000}}},
        {"too small a buffer", {{2, 1024}}, {{2, 1}}},
        {"no input", {}, {{2, 1024}}},
    };
    for (const Layout& layout : layouts) {
        // The buffers are built before before is read, so their vectors are not counted.
        BufferList input(layout.input), output(layout.output);
        const long before = allocations.load();
        for (int cycle = 0; cycle < 64; ++cycle) {
            // Main-thread writes between cycles; only the cycles are counted.
            const long paused = allocations.load();
            // Odd cycles target 0.3 and even cycles 1.5. Mute is on at cycles 3, 10, 17 and so on.
            // The spectrum is off on multiples of 3.
            render->targetGain.store(cycle % 2 ? 0.3f : 1.5f, std::memory_order_relaxed);
            render->isMuted.store(cycle % 7 == 3, std::memory_order_relaxed);
            render->spectrumEnabled.store(cycle % 3 != 0, std::memory_order_relaxed);
            // Updates run at cycles 0, 5, 10 and so on: loud at 5, 15 and 25, quiet at 0, 10 and
            // 20.
            if (cycle % 5 == 0)
                eq->update(cycle % 10 ? loud : quiet);
            allocations.store(paused);
            (*block)(nullptr, input.list(), nullptr, output.list(), nullptr);
        }
        expectNoAllocation(layout.what, before);
    }

    BufferList input({{2, 1024}}), output({{2, 1024}});
    // Once the test's own reference to the state is dropped, one more cycle must still run without
    // allocating.
    render.reset();
    const long before = allocations.load();
    (*block)(nullptr, input.list(), nullptr, output.list(), nullptr);
    expectNoAllocation("silence after the state is gone", before);

    // The exit status is failure if any layout allocated.
    return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
