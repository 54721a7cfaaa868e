# SPDX-License-Identifier: GPL-3.0-or-later
quillmere_bench(sim_bench ${CMAKE_CURRENT_SOURCE_DIR}/sim_bench.cpp LIBS quillmere_platform)
