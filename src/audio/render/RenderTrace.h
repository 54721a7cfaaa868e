// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The two developer-trace lines of a tap's first IO cycle. They are the one place the IO thread
// builds text, once per tap and only while the trace is on.

#include "platform/coreaudio/CoreAudioTypes.h"

#include <QString>

#include <cstdint>

namespace RenderTrace {

// "first callback in=[ch2/4096B ch2/4096B ] out=[ch2/4096B ]"; a missing list counts as empty.
QString firstCallback(const coreaudio::AudioBufferList* input, const coreaudio::AudioBufferList* output);

// "first-cb peaks raw=<inL>/<inR> out=<outL>/<outR> gain=<g> frames=<n>".
QString firstPeaks(float inputL, float inputR, float outputL, float outputR, float gain, std::int64_t frames);

} // namespace RenderTrace
