// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in application for the PipeWire tests: plays a stereo sine on a pw_stream until it is
// terminated, with the application properties it is given.
//
//   quillmere_test_sine FREQUENCY AMPLITUDE [--every MS FREQUENCY2 LENGTH_MS] [key=value ...]
//
// With --every it also opens a new stream every MS milliseconds, as a browser tab or a
// notification sound does, playing FREQUENCY2 at the same amplitude for LENGTH_MS milliseconds
// (until the end when 0) with the same properties.
//
// For timing what the graph adds: SIGUSR1 silences it from the next quantum; SIGUSR2 starts the
// sine again at its peak on the first sample of the next quantum and prints "onset NSEC" on
// standard output: the start of that quantum's graph cycle, the driver's monotonic time, which
// every node of the graph reads alike in one cycle.

#include "../StereoFloatFormat.h"

#include <pipewire/pipewire.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 48000;

struct Player {
    pw_main_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    double frequency = 1000;
    double amplitude = 0.5;
    double phase = 0;
    bool silent = false; // data thread
    spa_hook listener{};
};

// The streams opened one after another (--every); each ends after its length.
struct Extras {
    pw_main_loop* loop = nullptr;
    pw_core* core = nullptr;
    pw_properties* props = nullptr;
    double frequency = 0;
    double amplitude = 0;
    std::uint64_t length = 0; // ms; 0 = until the end
    spa_source* opener = nullptr;
    std::vector<std::unique_ptr<Player>> players;
    std::vector<std::pair<spa_source*, Player*>> enders;
};

Player* g_player = nullptr;

void quitOnSignal(void* loop, int)
{
    pw_main_loop_quit(static_cast<pw_main_loop*>(loop));
}

void quitOnLostDaemon(void* loop, std::uint32_t id, int, int res, const char*)
{
    if (id == PW_ID_CORE && res == -EPIPE)
        pw_main_loop_quit(static_cast<pw_main_loop*>(loop));
}

const pw_core_events& coreEvents()
{
    static const pw_core_events events = [] {
        pw_core_events e{};
        e.version = PW_VERSION_CORE_EVENTS;
        e.error = quitOnLostDaemon;
        return e;
    }();
    return events;
}

// Set by the signal handlers, taken by the data thread at its next quantum.
std::atomic<bool> g_silenceRequested{false};
std::atomic<bool> g_onsetRequested{false};

int printOnset(spa_loop*, bool, std::uint32_t, const void* data, std::size_t, void*)
{
    std::printf("onset %" PRId64 "\n", *static_cast<const std::int64_t*>(data));
    std::fflush(stdout);
    return 0;
}

void onProcess(void* data)
{
    auto* player = static_cast<Player*>(data);
    pw_buffer* buffer = pw_stream_dequeue_buffer(player->stream);
    if (!buffer)
        return;
    spa_buffer* spa = buffer->buffer;
    auto* samples = static_cast<float*>(spa->datas[0].data);
    if (!samples)
        return;
    std::uint32_t frames = spa->datas[0].maxsize / (2 * sizeof(float));
    if (buffer->requested > 0 && buffer->requested < frames)
        frames = std::uint32_t(buffer->requested);
    // The signals are for the first stream.
    if (player == g_player && g_silenceRequested.exchange(false))
        player->silent = true;
    if (player == g_player && g_onsetRequested.exchange(false)) {
        player->silent = false;
        player->phase = M_PI / 2;
        pw_time time{};
        pw_stream_get_time_n(player->stream, &time, sizeof(time));
        // Printed on the main loop: no stdio on the data thread.
        pw_loop_invoke(pw_main_loop_get_loop(player->loop), printOnset, 0, &time.now, sizeof(time.now), false,
                       nullptr);
    }
    const double step = 2 * M_PI * player->frequency / kRate;
    for (std::uint32_t i = 0; i < frames; ++i) {
        const float v = player->silent ? 0.0f : float(player->amplitude * std::sin(player->phase));
        player->phase = std::fmod(player->phase + step, 2 * M_PI);
        samples[2 * i] = v;
        samples[2 * i + 1] = v;
    }
    spa->datas[0].chunk->offset = 0;
    spa->datas[0].chunk->stride = 2 * sizeof(float);
    spa->datas[0].chunk->size = frames * 2 * sizeof(float);
    pw_stream_queue_buffer(player->stream, buffer);
}

const pw_stream_events& playerEvents()
{
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.process = onProcess;
        return e;
    }();
    return events;
}

bool connect(Player& player)
{
    std::uint8_t buffer[1024];
    spa_pod_builder builder{};
    spa_pod_builder_init(&builder, buffer, sizeof(buffer));
    const spa_pod* params[1] = {pwtest::stereoFloatFormat(&builder, kRate)};
    return pw_stream_connect(player.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                             pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                             PW_STREAM_FLAG_RT_PROCESS),
                             params, 1) >= 0;
}

void endExtra(void* data, std::uint64_t)
{
    auto* extras = static_cast<Extras*>(data);
    // The oldest one that is due: they end in the order they started.
    auto [timer, player] = extras->enders.front();
    extras->enders.erase(extras->enders.begin());
    pw_loop_destroy_source(pw_main_loop_get_loop(extras->loop), timer);
    pw_stream_destroy(player->stream);
    player->stream = nullptr;
}

void openExtra(void* data, std::uint64_t)
{
    auto* extras = static_cast<Extras*>(data);
    auto player = std::make_unique<Player>();
    player->loop = extras->loop;
    player->frequency = extras->frequency;
    player->amplitude = extras->amplitude;
    player->stream = pw_stream_new(extras->core, "sine", pw_properties_copy(extras->props));
    if (!player->stream)
        return;
    pw_stream_add_listener(player->stream, &player->listener, &playerEvents(), player.get());
    if (!connect(*player))
        return;
    if (extras->length > 0) {
        spa_source* timer = pw_loop_add_timer(pw_main_loop_get_loop(extras->loop), endExtra, extras);
        timespec after{time_t(extras->length / 1000), long(extras->length % 1000) * 1000000L};
        pw_loop_update_timer(pw_main_loop_get_loop(extras->loop), timer, &after, nullptr, false);
        extras->enders.push_back({timer, player.get()});
    }
    extras->players.push_back(std::move(player));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s FREQUENCY AMPLITUDE [key=value ...]\n", argv[0]);
        return 2;
    }
    pw_init(&argc, &argv);
    Player player;
    g_player = &player;
    player.frequency = std::atof(argv[1]);
    player.amplitude = std::atof(argv[2]);
    player.loop = pw_main_loop_new(nullptr);
    // Through the loop's signal source: a SIGTERM that comes while the client is still connecting
    // (a test's `timeout` on a loaded machine) then waits for the loop instead of being lost to a
    // quit that pw_main_loop_run has not begun, which left the client playing for ever.
    pw_loop* mainLoop = pw_main_loop_get_loop(player.loop);
    pw_loop_add_signal(mainLoop, SIGTERM, quitOnSignal, player.loop);
    pw_loop_add_signal(mainLoop, SIGINT, quitOnSignal, player.loop);
    std::signal(SIGUSR1, [](int) { g_silenceRequested.store(true); });
    std::signal(SIGUSR2, [](int) { g_onsetRequested.store(true); });

    pw_properties* props = pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                                             PW_KEY_MEDIA_ROLE, "Music", nullptr);
    Extras extras;
    extras.loop = player.loop;
    extras.amplitude = player.amplitude;
    std::uint64_t every = 0;
    int first = 3;
    if (argc >= 7 && std::strcmp(argv[3], "--every") == 0) {
        every = std::strtoull(argv[4], nullptr, 10);
        extras.frequency = std::atof(argv[5]);
        extras.length = std::strtoull(argv[6], nullptr, 10);
        first = 7;
    }
    for (int i = first; i < argc; ++i) {
        const std::string pair = argv[i];
        const auto equals = pair.find('=');
        if (equals != std::string::npos)
            pw_properties_set(props, pair.substr(0, equals).c_str(), pair.substr(equals + 1).c_str());
    }
    // One connection for every stream, as an application with several streams has; the client
    // carries the application properties too, as a real one's does.
    extras.props = pw_properties_copy(props);
    // Its audio thread real-time, as the sound server's own players and its PulseAudio bridge have
    // theirs: a player that misses its deadline under load would drop out for reasons of its own.
    pw_context* context = pw_context_new(pw_main_loop_get_loop(player.loop),
                                         pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    pw_core* core = context ? pw_context_connect(context, pw_properties_copy(props), 0) : nullptr;
    if (!core) {
        std::fprintf(stderr, "cannot connect to the daemon\n");
        return 1;
    }
    extras.core = core;
    // A daemon that goes away ends the client too, so no stand-in outlives the test that made it.
    spa_hook coreListener{};
    pw_core_add_listener(core, &coreListener, &coreEvents(), player.loop);
    player.stream = pw_stream_new(core, "sine", props);
    if (!player.stream) {
        std::fprintf(stderr, "cannot create the stream\n");
        return 1;
    }
    pw_stream_add_listener(player.stream, &player.listener, &playerEvents(), &player);
    if (!connect(player)) {
        std::fprintf(stderr, "cannot connect the stream\n");
        return 1;
    }
    if (every > 0) {
        extras.opener = pw_loop_add_timer(pw_main_loop_get_loop(player.loop), openExtra, &extras);
        timespec interval{time_t(every / 1000), long(every % 1000) * 1000000L};
        pw_loop_update_timer(pw_main_loop_get_loop(player.loop), extras.opener, &interval, &interval, false);
    }
    pw_main_loop_run(player.loop);
    for (auto& extra : extras.players) {
        if (extra->stream)
            pw_stream_destroy(extra->stream);
    }
    pw_properties_free(extras.props);
    pw_stream_destroy(player.stream);
    spa_hook_remove(&coreListener);
    pw_core_disconnect(core);
    pw_context_destroy(context);
    pw_main_loop_destroy(player.loop);
    pw_deinit();
    return 0;
}
