// SPDX-License-Identifier: GPL-3.0-or-later
#include "PortBufferCheck.h"

#include <pipewire/filter.h>
#include <spa/buffer/buffer.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

namespace pipewire {

namespace {

// What a checked buffer's user_data holds; anything else (null above all) means unchecked.
char checkedMark;

std::atomic_ref<void*> markOf(pw_buffer* buffer)
{
    return std::atomic_ref<void*>(buffer->user_data);
}

} // namespace

bool PortBufferCheck::readable(const void* data, std::size_t bytes)
{
    if (!data)
        return false;
    if (bytes == 0)
        return true;
    // One byte of every page, and the last byte, written from the buffer into a pipe: the kernel
    // reads them, so a page past a file's end fails the write (EFAULT) instead of raising SIGBUS
    // in this process.
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return true; // no way to look: the buffer is taken as PipeWire gives it
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    const auto* first = static_cast<const char*>(data);
    const char* last = first + bytes - 1;
    bool whole = true;
    for (const char* at = first; whole;) {
        ssize_t written;
        do
            written = write(pipeEnds[1], at, 1);
        while (written < 0 && errno == EINTR);
        whole = written == 1;
        char drained;
        while (read(pipeEnds[0], &drained, 1) < 0 && errno == EINTR) {
        }
        if (at == last)
            break;
        const auto next = (reinterpret_cast<std::uintptr_t>(at) / page + 1) * page;
        at = next > reinterpret_cast<std::uintptr_t>(last) ? last : reinterpret_cast<const char*>(next);
    }
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return whole;
}

bool PortBufferCheck::mappedWhole(const spa_buffer* buffer)
{
    if (!buffer || buffer->n_datas == 0)
        return false;
    const spa_data& data = buffer->datas[0];
    return readable(data.data, data.maxsize);
}

void PortBufferCheck::added(pw_buffer* buffer)
{
    if (buffer)
        markOf(buffer).store(mappedWhole(buffer->buffer) ? &checkedMark : nullptr, std::memory_order_release);
}

void PortBufferCheck::removed(pw_buffer* buffer)
{
    if (buffer)
        markOf(buffer).store(nullptr, std::memory_order_release);
}

bool PortBufferCheck::usable(pw_buffer* buffer) noexcept
{
    return buffer && markOf(buffer).load(std::memory_order_acquire) == &checkedMark;
}

} // namespace pipewire
