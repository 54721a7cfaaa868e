// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Records what sinks play, from their monitors, and measures it per frequency: the amplitude of
// a sine at a given frequency in the most recent fifth of a second (a whole number of cycles of
// every test tone, so a plain single-bin DFT measures it exactly).

#include "StereoFloatFormat.h"
#include "ToneLevels.h"

#include <pipewire/pipewire.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pwtest {

class MonitorRecorder {
public:
    static constexpr int kRate = kToneRate;
    static constexpr std::size_t kWindow = kRate / 5;

    MonitorRecorder()
    {
        pw_init(nullptr, nullptr);
        m_loop = pw_thread_loop_new("test-recorder", nullptr);
        m_context = pw_context_new(pw_thread_loop_get_loop(m_loop), nullptr, 0);
        pw_thread_loop_start(m_loop);
        pw_thread_loop_lock(m_loop);
        m_core = pw_context_connect(m_context, nullptr, 0);
        pw_thread_loop_unlock(m_loop);
    }

    ~MonitorRecorder()
    {
        pw_thread_loop_lock(m_loop);
        for (auto& [name, capture] : m_captures)
            pw_stream_destroy(capture->stream);
        if (m_core)
            pw_core_disconnect(m_core);
        pw_thread_loop_unlock(m_loop);
        pw_thread_loop_stop(m_loop);
        pw_context_destroy(m_context);
        pw_thread_loop_destroy(m_loop);
    }

    bool connected() const { return m_core != nullptr; }

    // Starts recording a sink's monitor; recording goes on until the recorder goes.
    void record(const std::string& sink)
    {
        record(sink, sink, {SPA_AUDIO_CHANNEL_FL, SPA_AUDIO_CHANNEL_FR}, 0);
    }

    // Records one channel of a sink with this layout, taken in that layout so nothing is mixed,
    // under the name "SINK@INDEX".
    void recordChannel(const std::string& sink, const std::vector<spa_audio_channel>& layout,
                       std::uint32_t index)
    {
        record(sink + "@" + std::to_string(index), sink, layout, index);
    }

    // Starts recording a sink's monitor; recording goes on until the recorder goes.
    void record(const std::string& name, const std::string& sink,
                const std::vector<spa_audio_channel>& layout, std::uint32_t index)
    {
        auto capture = std::make_unique<Capture>();
        capture->stride = std::uint32_t(layout.size());
        capture->channel = index;
        pw_thread_loop_lock(m_loop);
        pw_properties* props =
            pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Capture", PW_KEY_MEDIA_ROLE,
                              "Music", PW_KEY_STREAM_CAPTURE_SINK, "true", PW_KEY_TARGET_OBJECT, sink.c_str(),
                              PW_KEY_NODE_DONT_RECONNECT, "true", "state.restore-target", "false",
                              PW_KEY_NODE_NAME, ("test-recorder-" + name).c_str(), nullptr);
        static const pw_stream_events events = [] {
            pw_stream_events e{};
            e.version = PW_VERSION_STREAM_EVENTS;
            e.process = [](void* data) { static_cast<Capture*>(data)->process(); };
            return e;
        }();
        capture->stream = pw_stream_new(m_core, "test-recorder", props);
        pw_stream_add_listener(capture->stream, &capture->listener, &events, capture.get());
        std::uint8_t buffer[1024];
        spa_pod_builder builder{};
        spa_pod_builder_init(&builder, buffer, sizeof(buffer));
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_F32;
        info.rate = kRate;
        info.channels = std::uint32_t(layout.size());
        std::copy(layout.begin(), layout.end(), info.position);
        const spa_pod* params[1] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
        pw_stream_connect(capture->stream, PW_DIRECTION_INPUT, PW_ID_ANY,
                          pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                          PW_STREAM_FLAG_RT_PROCESS),
                          params, 1);
        m_captures[name] = std::move(capture);
        pw_thread_loop_unlock(m_loop);
    }

    // The amplitude of the left channel's sine at `frequency` over the last window; -1 until a
    // window has been recorded. A shorter window (of whole cycles of the tones measured) tells
    // sooner when a tone starts.
    double amplitude(const std::string& sink, double frequency, std::size_t window = kWindow) const
    {
        const auto it = m_captures.find(sink);
        if (it == m_captures.end())
            return -1;
        std::lock_guard lock(it->second->mutex);
        const std::deque<float>& left = it->second->left;
        window = std::min(window, 2 * kWindow);
        if (left.size() < window)
            return -1;
        return toneAmplitude(left.end() - std::ptrdiff_t(window), window, frequency);
    }

    // Forgets what was recorded, so the next measurement holds only audio from now on.
    void clear(const std::string& sink)
    {
        const auto it = m_captures.find(sink);
        if (it == m_captures.end())
            return;
        std::lock_guard lock(it->second->mutex);
        it->second->left.clear();
    }

    // Waits, through `wait` (a deadline poller), until the sink carries the frequency at about this
    // amplitude, measured over audio recorded after the call; `last` holds the last measurement.
    template <typename Wait>
    bool reaches(const std::string& sink, double frequency, double amplitude, double tolerance, Wait wait,
                 double* last)
    {
        clear(sink);
        *last = -1;
        return wait([&] {
            const double measured = this->amplitude(sink, frequency);
            if (measured < 0)
                return false;
            *last = measured;
            if (std::abs(measured - amplitude) > tolerance)
                clear(sink); // not there yet: measure fresh audio next time
            return std::abs(measured - amplitude) <= tolerance;
        });
    }

    // The first sample above a level in what a sink plays, for timing: where it lies in its buffer,
    // the start of that buffer's graph cycle (the driver's monotonic time, which every node of the
    // graph reads alike in one cycle) and when the buffer reached us.
    struct Onset {
        std::uint32_t offset = 0;
        std::int64_t cycleNsec = 0;
        std::chrono::steady_clock::time_point arrival;
        std::uint32_t quantum = 0;
    };

    // Watches for the next sample whose magnitude exceeds `level`, forgetting any earlier onset.
    void watchOnset(const std::string& sink, float level)
    {
        const auto it = m_captures.find(sink);
        if (it == m_captures.end())
            return;
        std::lock_guard lock(it->second->mutex);
        it->second->onset.reset();
        it->second->onsetLevel.store(level);
    }

    // Everything a sink played since keep() was called: its left channel, and when each buffer
    // reached us (the index of its first sample, its arrival), for timing across sinks.
    struct Recording {
        std::vector<float> left;
        std::vector<std::pair<std::size_t, std::chrono::steady_clock::time_point>> arrivals;

        // When the sample at `index` reached us, to within one buffer.
        std::chrono::steady_clock::time_point timeOf(std::size_t index) const
        {
            auto it = std::upper_bound(arrivals.begin(), arrivals.end(), index,
                                       [](std::size_t i, const auto& arrival) { return i < arrival.first; });
            return it == arrivals.begin() ? arrivals.front().second : std::prev(it)->second;
        }
    };

    // Starts keeping all a sink plays (forgetting what was kept before), until kept() is asked.
    void keep(const std::string& sink)
    {
        const auto it = m_captures.find(sink);
        if (it == m_captures.end())
            return;
        std::lock_guard lock(it->second->mutex);
        it->second->kept = Recording{};
        it->second->keeping = true;
    }

    Recording kept(const std::string& sink) const
    {
        const auto it = m_captures.find(sink);
        if (it == m_captures.end())
            return {};
        std::lock_guard lock(it->second->mutex);
        return it->second->kept;
    }

    std::optional<Onset> onset(const std::string& sink) const
    {
        const auto it = m_captures.find(sink);
        if (it == m_captures.end())
            return std::nullopt;
        std::lock_guard lock(it->second->mutex);
        return it->second->onset;
    }

private:
    struct Capture {
        pw_stream* stream = nullptr;
        spa_hook listener{};
        mutable std::mutex mutex;
        std::deque<float> left; // the channel recorded
        std::uint32_t stride = 2;
        std::uint32_t channel = 0;
        std::atomic<float> onsetLevel{0}; // watching while above zero
        std::optional<Onset> onset;
        bool keeping = false;
        Recording kept;

        void process()
        {
            pw_buffer* buffer = pw_stream_dequeue_buffer(stream);
            if (!buffer)
                return;
            const spa_data& data = buffer->buffer->datas[0];
            if (data.data && data.chunk) {
                const auto* samples =
                    static_cast<const float*>(SPA_PTROFF(data.data, data.chunk->offset, void));
                const std::uint32_t frames = data.chunk->size / (stride * sizeof(float));
                if (const float level = onsetLevel.load(); level > 0)
                    watch(samples, frames, level);
                std::lock_guard lock(mutex);
                for (std::uint32_t i = 0; i < frames; ++i)
                    left.push_back(samples[stride * i + channel]);
                while (left.size() > 2 * kWindow)
                    left.pop_front();
                if (keeping) {
                    kept.arrivals.push_back({kept.left.size(), std::chrono::steady_clock::now()});
                    for (std::uint32_t i = 0; i < frames; ++i)
                        kept.left.push_back(samples[stride * i + channel]);
                }
            }
            pw_stream_queue_buffer(stream, buffer);
        }

        void watch(const float* samples, std::uint32_t frames, float level)
        {
            const auto arrival = std::chrono::steady_clock::now();
            for (std::uint32_t i = 0; i < frames; ++i) {
                if (std::abs(samples[stride * i + channel]) <= level)
                    continue;
                pw_time time{};
                pw_stream_get_time_n(stream, &time, sizeof(time));
                std::lock_guard lock(mutex);
                onset = Onset{i, time.now, arrival, frames};
                onsetLevel.store(0);
                return;
            }
        }
    };

    pw_thread_loop* m_loop = nullptr;
    pw_context* m_context = nullptr;
    pw_core* m_core = nullptr;
    std::map<std::string, std::unique_ptr<Capture>> m_captures;
};

} // namespace pwtest
