// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs on the IO thread: one tap's IO cycle. It takes the tapped stereo signal from the
// aggregate's input buffers, notes whether it carries audio, feeds the spectrum analyser when
// asked to, ramps the gain toward its target (mute included), applies the equaliser, measures the
// output peaks and writes the result to the output buffers. A cycle whose result is not finite is
// written as silence and resets the equaliser's filters, so no inf or NaN ever reaches a device.
// Split mono buffers in and out (one per channel, as PipeWire's filter ports come) are rendered
// from the input buffers straight into the output buffers; every other layout goes through the
// state's scratch buffers. Both give the same samples.
// No allocation, lock, system call or logging happens in a cycle, except the two developer-trace
// lines of a tap's first cycle when the trace is on, and the host-clock read that stamps the cycle.

#include "platform/coreaudio/CoreAudioTypes.h"

#include <memory>

class EQProcessor;
class TapRenderState;

namespace TapRenderer {

// One IO cycle. Output buffer 0 sets the frame count (its byte size over 4 × its channel count,
// at most the state's scratch capacity); a cycle whose buffer 0 holds less than one frame is
// skipped and changes nothing. Frames beyond the count are left as handed over; no buffer is
// read or written beyond its byte size (input frames a buffer lacks are read as silence).
void renderBuffer(TapRenderState& render, EQProcessor& eq, const coreaudio::AudioBufferList* input,
                  coreaudio::AudioBufferList* output) noexcept;

// Zeroes every output buffer that has data over its whole byte size.
void writeSilence(coreaudio::AudioBufferList* output) noexcept;

// The IO block a tap controller installs on its aggregate device. It holds the controller's
// render state and equaliser weakly: while both live each cycle is renderBuffer(), and once the
// controller has let go of them the block writes silence and touches nothing else. A controller
// that keeps them as members can pass aliasing pointers into its own shared_ptr:
//     std::shared_ptr<TapRenderState>(self, &self->render)
// The block must be stopped before the controller's last reference goes, or the state would be
// freed on the IO thread.
coreaudio::AudioDeviceIOBlockRef makeIOBlock(std::weak_ptr<TapRenderState> render,
                                             std::weak_ptr<EQProcessor> eq);

} // namespace TapRenderer
