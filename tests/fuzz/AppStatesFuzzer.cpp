// SPDX-License-Identifier: GPL-3.0-or-later
// Stored per-application states: whatever decodes writes back unchanged, holds a boost the views
// can show, and its equaliser, put on the filters, turns a full-scale signal into finite samples.

#include "QuietQtMessages.h"

#include "audio/dsp/EQProcessor.h"
#include "audio/dsp/VectorOps.h"
#include "audio/engine/AppAudioState.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<AppAudioState::Map> states = AppAudioState::decode(json);
    if (!states)
        return 0;
    const std::optional<QByteArray> encoded = AppAudioState::encode(*states);
    if (!encoded || AppAudioState::decode(*encoded) != states)
        std::abort(); // what was read does not write back as it was

    int filtered = 0;
    for (const AppAudioState& state : *states) {
        const float gain = state.gain();
        if (!(gain >= 0.0f && gain <= 4.0f) || !(state.boost >= 1.0f && state.boost <= 4.0f))
            std::abort();
        if (++filtered > 4)
            continue; // a few states show the filters; more only cost time
        EQProcessor eq(48000.0f);
        eq.update(state.eq);
        std::array<float, 512> left, right;
        for (std::size_t i = 0; i < left.size(); ++i)
            left[i] = right[i] = i % 64 < 32 ? 1.0f : -1.0f;
        eq.process(left.data(), right.data(), std::int64_t(left.size()));
        if (!VectorOps::isFinite(left.data(), std::int64_t(left.size())) ||
            !VectorOps::isFinite(right.data(), std::int64_t(right.size())))
            std::abort();
    }
    return 0;
}
