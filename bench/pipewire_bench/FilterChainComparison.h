// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Per-application processing beside the sound server's own: six applications play with a
// ten-band curve each, processed in turn by the engine (six taps), by PipeWire's filter-chain
// module as one shared virtual sink all six play into, and by one such chain per application
// (six modules in one process), with a window of no processing at all among them. The chains
// are ten bq_peaking sections per channel at the engine's band frequencies and Q, with the same
// gains. Each window measures the daemon and the processing process (this one for the engine,
// the chains' process for the chains) on the same private daemon; the windows alternate, so a
// change in the machine's load falls on every side alike.

#include "PipeWireBench.h"

namespace pwbench {

// Medians over three rounds of windows of QUILLMERE_BENCH_SECONDS (3 s when unset).
std::vector<Row> compareWithFilterChains(Bench& bench);

} // namespace pwbench
