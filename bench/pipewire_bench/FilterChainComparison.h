// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Per-application processing beside the sound server's own, at 1, 6 and 20 applications
// (QUILLMERE_BENCH_APPS, a comma-separated list, chooses others). At each count the applications
// play, processed in turn by the engine with a ten-band curve each (one tap per application), by
// the engine at a flat curve and unity gain (what a tap of an application nobody adjusted does),
// by PipeWire's filter-chain module as one shared virtual sink all of them play into (no
// per-application control), and by one such chain per application (all in one process), with a
// window of no processing at all among them. The chains are ten bq_peaking sections per channel at
// the engine's band frequencies and Q, with the same gains. Each window measures the daemon and
// the processing process (this one for the engine, the chains' process for the chains) on the
// same private daemon, by the run time the scheduler charged to their threads; the windows
// alternate, so a change in the machine's load falls on every side alike, and the table gives
// ratios paired window by window rather than absolute figures.

#include "PipeWireBench.h"

namespace pwbench {

// Medians over QUILLMERE_BENCH_ROUNDS rounds (3 when unset) of windows of QUILLMERE_BENCH_SECONDS
// (3 s when unset).
std::vector<Row> compareWithFilterChains(Bench& bench);

} // namespace pwbench
