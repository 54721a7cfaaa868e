// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Owns an AudioBufferList and the float storage behind it, laid out as the platform hands them
// to an IO block: one entry per buffer, each with its channel count and byte size.

#include "platform/coreaudio/CoreAudioTypes.h"

#include <cstddef>
#include <vector>

class BufferListFixture {
public:
    struct Buffer {
        unsigned channels;
        std::size_t samples; // storage; the byte size given to the list is samples × 4 unless set
        bool hasData = true;
        long byteSize = -1;
    };

    explicit BufferListFixture(const std::vector<Buffer>& buffers)
        : m_bytes(coreaudio::audioBufferListSize(buffers.size()))
    {
        list()->mNumberBuffers = coreaudio::UInt32(buffers.size());
        m_samples.reserve(buffers.size());
        for (std::size_t k = 0; k < buffers.size(); ++k) {
            m_samples.emplace_back(buffers[k].samples, 0.0f);
            coreaudio::AudioBuffer& buffer = list()->mBuffers[k];
            buffer.mNumberChannels = buffers[k].channels;
            buffer.mDataByteSize = coreaudio::UInt32(
                buffers[k].byteSize >= 0 ? std::size_t(buffers[k].byteSize) : buffers[k].samples * 4);
            buffer.mData = buffers[k].hasData ? m_samples[k].data() : nullptr;
        }
    }

    coreaudio::AudioBufferList* list()
    {
        return reinterpret_cast<coreaudio::AudioBufferList*>(m_bytes.data());
    }
    std::vector<float>& samples(std::size_t buffer) { return m_samples[buffer]; }

private:
    std::vector<std::byte> m_bytes;
    std::vector<std::vector<float>> m_samples;
};
