# SPDX-License-Identifier: GPL-3.0-or-later
quillmere_bench(engine_bench ${CMAKE_CURRENT_SOURCE_DIR}/engine_bench.cpp LIBS quillmere_audio)
