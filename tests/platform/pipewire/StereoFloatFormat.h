// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The one format the test programs' streams offer: interleaved 32-bit float, front left and right.

#include <spa/param/audio/format-utils.h>

#include <cstdint>

namespace pwtest {

// Built into `builder`'s buffer, which must outlive the stream's connect call.
inline const spa_pod* stereoFloatFormat(spa_pod_builder* builder, std::uint32_t rate)
{
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = rate;
    info.channels = 2;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    return spa_format_audio_raw_build(builder, SPA_PARAM_EnumFormat, &info);
}

} // namespace pwtest
