// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Runs on the IO thread (and on the main thread for the spectrum): the few vector primitives the
// render path needs, written so the compiler vectorises them. None allocates or throws.

#include <cstdint>

namespace VectorOps {

// Largest magnitude in data[0…n); 0 for n = 0.
float maxMagnitude(const float* data, std::int64_t n) noexcept;

// True when no sample of data[0…n) is infinite or NaN.
bool isFinite(const float* data, std::int64_t n) noexcept;

// The largest magnitude in data[0…n) when every sample is finite, else a value that is not finite:
// the finite check and the peak scan in one pass over the samples. 0 for n = 0. Where isFinite()
// holds it is exactly maxMagnitude(), which stays the plain reference it is tested against.
float finitePeak(const float* data, std::int64_t n) noexcept;

// data[i] ×= factor.
void scale(float* data, std::int64_t n, float factor) noexcept;

// destination[i] = source[i] × factor. The two are the same buffer or do not overlap.
void scale(const float* source, float* destination, std::int64_t n, float factor) noexcept;

// out[i] = a[i] × b[i].
void multiply(const float* a, const float* b, float* out, std::int64_t n) noexcept;

} // namespace VectorOps
