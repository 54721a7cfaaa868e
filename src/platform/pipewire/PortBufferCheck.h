// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Whether the memory of a buffer PipeWire hands a filter port is really there. Under heavy graph
// churn (many filters built and taken down while links, quantum and rate change) PipeWire 0.3 can
// map a port buffer from the wrong shared-memory file: seen, another node's 2312-byte activation
// record mapped across a 32 KiB buffer's range. Writing such a buffer overwrites that record and
// then faults (SIGBUS) past the file's end. Each buffer is checked once, on the loop thread as the
// port receives it, and marked; the data thread takes only marked buffers and treats the others as
// no buffer at all (silence in, output dropped), so nothing is written through a bad mapping.
//
// The mark lives in the buffer's user_data: written on the loop thread with release, read on the
// data thread with acquire. PipeWire reuses a port's buffer slots across negotiations, so a buffer
// that goes is unmarked, and a slot only counts once its new buffer has been checked.

#include <cstddef>

struct pw_buffer;
struct spa_buffer;

namespace pipewire {

class PortBufferCheck {
public:
    PortBufferCheck() = delete;

    // Whether every byte of [data, data + bytes) can be read (a file mapping past its file's end
    // cannot). Never faults; a system call per probe, so not for the data thread.
    static bool readable(const void* data, std::size_t bytes);
    // Whether the buffer's first data block is mapped across its whole size.
    static bool mappedWhole(const spa_buffer* buffer);

    // Loop thread: a port received the buffer, or lets it go.
    static void added(pw_buffer* buffer);
    static void removed(pw_buffer* buffer);
    // Data thread: whether the buffer passed the check when it was added.
    static bool usable(pw_buffer* buffer) noexcept;
};

} // namespace pipewire
