// SPDX-License-Identifier: GPL-3.0-or-later
// A port buffer is used only when its memory is mapped whole. The bad case is the one PipeWire was
// seen to hand a filter port under heavy graph churn: a node's 2312-byte activation record mapped
// across a 32 KiB buffer's range, which faults (SIGBUS) from its second page on.

#include "platform/pipewire/PortBufferCheck.h"

#include <pipewire/filter.h>
#include <spa/buffer/buffer.h>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using pipewire::PortBufferCheck;

// A shared-memory file of `fileSize` bytes mapped over `mapSize` bytes, as PipeWire maps a port
// buffer: a small header, then the samples.
class SharedMapping {
public:
    SharedMapping(std::size_t fileSize, std::size_t mapSize) : m_size(mapSize)
    {
        m_fd = memfd_create("port-buffer-check-test", MFD_CLOEXEC);
        if (m_fd < 0 || ftruncate(m_fd, off_t(fileSize)) != 0)
            return;
        void* at = mmap(nullptr, mapSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_fd, 0);
        m_base = at == MAP_FAILED ? nullptr : static_cast<char*>(at);
    }
    ~SharedMapping()
    {
        if (m_base)
            munmap(m_base, m_size);
        if (m_fd >= 0)
            close(m_fd);
    }
    char* base() const { return m_base; }

private:
    int m_fd = -1;
    char* m_base = nullptr;
    std::size_t m_size = 0;
};

constexpr std::size_t kHeader = 64;
constexpr std::size_t kSamples = 8192 * sizeof(float);

// A buffer of one data block at `data` holding `maxsize` bytes, as a port receives it.
struct PortBuffer {
    spa_data data{};
    spa_buffer buffer{};
    pw_buffer pw{};

    PortBuffer(void* at, std::uint32_t maxsize)
    {
        data.data = at;
        data.maxsize = maxsize;
        buffer.n_datas = 1;
        buffer.datas = &data;
        pw.buffer = &buffer;
    }
};

TEST(PortBufferCheckTest, OnlyABufferMappedAcrossItsWholeSizeIsUsed)
{
    const SharedMapping buffer(kHeader + kSamples, kHeader + kSamples); // a real port buffer
    const SharedMapping activation(2312, kHeader + kSamples);           // what was seen instead
    // A file that ends part way into its second page, mapped over three: the rest of that page
    // reads as zeros, the third page faults.
    const auto page = std::size_t(sysconf(_SC_PAGESIZE));
    const SharedMapping shortFile(page + 2312, 3 * page);
    std::vector<float> heap(1024);
    ASSERT_TRUE(buffer.base() && activation.base() && shortFile.base());

    struct Case {
        const char* what;
        void* data;
        std::uint32_t maxsize;
        bool usable;
    };
    const Case cases[] = {
        {"a port buffer", buffer.base() + kHeader, kSamples, true},
        {"an activation record mapped across a buffer's range", activation.base() + kHeader, kSamples, false},
        {"a block ending in its file's last, partly filled page", shortFile.base() + page,
         std::uint32_t(page), true},
        {"a block one byte into the page past its file's end", shortFile.base() + page,
         std::uint32_t(page + 1), false},
        {"ordinary memory", heap.data(), std::uint32_t(heap.size() * sizeof(float)), true},
        {"a block with no memory", nullptr, kSamples, false},
    };
    for (const Case& c : cases) {
        PortBuffer port(c.data, c.maxsize);
        PortBufferCheck::added(&port.pw);
        EXPECT_EQ(PortBufferCheck::usable(&port.pw), c.usable) << c.what;
    }
    EXPECT_FALSE(PortBufferCheck::usable(nullptr));
}

// PipeWire reuses a port's buffer slots when the port's buffers are negotiated again: a slot
// counts only once its new buffer has been checked, never on its old buffer's mark.
TEST(PortBufferCheckTest, ABufferCountsFromItsCheckUntilItGoes)
{
    const SharedMapping good(kHeader + kSamples, kHeader + kSamples);
    const SharedMapping bad(2312, kHeader + kSamples);
    ASSERT_TRUE(good.base() && bad.base());

    PortBuffer slot(good.base() + kHeader, kSamples);
    EXPECT_FALSE(PortBufferCheck::usable(&slot.pw)) << "before its check";
    PortBufferCheck::added(&slot.pw);
    EXPECT_TRUE(PortBufferCheck::usable(&slot.pw));
    PortBufferCheck::removed(&slot.pw);
    EXPECT_FALSE(PortBufferCheck::usable(&slot.pw)) << "once it went";

    // The same slot, given a badly mapped buffer: the good buffer's mark does not carry over.
    PortBufferCheck::added(&slot.pw);
    slot.data.data = bad.base() + kHeader;
    PortBufferCheck::removed(&slot.pw);
    PortBufferCheck::added(&slot.pw);
    EXPECT_FALSE(PortBufferCheck::usable(&slot.pw));
}

} // namespace
