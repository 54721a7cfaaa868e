// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How long the main thread is kept from its event loop while the engine works on the graph: a
// 5 ms precise timer runs on the main thread, and each of its firings is timed against the one
// before. Lateness is the gap minus 5 ms: what a repaint or a pointer event waits meanwhile.
// - Ten applications start at once: the engine's next pass lists them and builds their taps.
// - A device fader dragged in 20 steps, one every 16 ms (a step per frame), on the speakers.
// - Nothing changing for 1.5 s, the engine's own loops running: the floor a loaded machine sets.
// Each as the median over its runs of the largest lateness, with the number of firings later
// than 8 ms (half a frame) and, for the fader, how long the slowest write itself took.

#include "PipeWireBench.h"

namespace pwbench {

std::vector<Row> measureMainThreadLateness(Bench& bench);

} // namespace pwbench
