# SPDX-License-Identifier: GPL-3.0-or-later
quillmere_bench(render_bench ${CMAKE_CURRENT_SOURCE_DIR}/render_bench.cpp LIBS quillmere_audio)
