// SPDX-License-Identifier: GPL-3.0-or-later
// Runs on the IO thread: no allocation, no lock, no system call.
#include "audio/dsp/VectorOps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace VectorOps {

namespace {
using Vec4 = float __attribute__((vector_size(16)));
using Int4 = std::int32_t __attribute__((vector_size(16)));

constexpr std::int32_t magnitudeBits = 0x7fffffff;
} // namespace

float maxMagnitude(const float* data, std::int64_t n) noexcept
{
    // Four independent maxima so the loop is not one long dependency chain; the compiler keeps
    // them in one vector register.
    Vec4 best{0, 0, 0, 0};
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Vec4 v;
        __builtin_memcpy(&v, data + i, sizeof v);
        const Vec4 magnitude = v < 0 ? -v : v;
        best = magnitude > best ? magnitude : best;
    }
    float result = std::fmax(std::fmax(best[0], best[1]), std::fmax(best[2], best[3]));
    for (; i < n; ++i)
        result = std::fmax(result, std::fabs(data[i]));
    return result;
}

bool isFinite(const float* data, std::int64_t n) noexcept
{
    // An infinite or NaN float has every exponent bit set. Testing the bits, not the values,
    // keeps the loop an integer reduction the compiler vectorises without fast-math.
    constexpr std::uint32_t exponentBits = 0x7f800000u;
    std::uint32_t nonFinite = 0;
    for (std::int64_t i = 0; i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, data + i, sizeof bits);
        nonFinite |= std::uint32_t((bits & exponentBits) == exponentBits);
    }
    return nonFinite == 0;
}

float finitePeak(const float* data, std::int64_t n) noexcept
{
    // A float's bits without the sign, read as an integer, order as the magnitudes do, and every
    // infinite or NaN value lies above every finite one. So one integer maximum is the peak when
    // it is finite, and not finite when any sample is not. Four lanes at a time, as maxMagnitude.
    Int4 best{0, 0, 0, 0};
    std::int64_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Int4 bits;
        __builtin_memcpy(&bits, data + i, sizeof bits);
        bits &= magnitudeBits;
        best = bits > best ? bits : best;
    }
    std::int32_t result = std::max(std::max(best[0], best[1]), std::max(best[2], best[3]));
    for (; i < n; ++i) {
        std::int32_t bits;
        std::memcpy(&bits, data + i, sizeof bits);
        result = std::max(result, bits & magnitudeBits);
    }
    float peak;
    std::memcpy(&peak, &result, sizeof peak);
    return peak;
}

void scale(float* data, std::int64_t n, float factor) noexcept
{
    for (std::int64_t i = 0; i < n; ++i)
        data[i] *= factor;
}

void scale(const float* source, float* destination, std::int64_t n, float factor) noexcept
{
    for (std::int64_t i = 0; i < n; ++i)
        destination[i] = source[i] * factor;
}

void multiply(const float* a, const float* b, float* out, std::int64_t n) noexcept
{
    for (std::int64_t i = 0; i < n; ++i)
        out[i] = a[i] * b[i];
}

} // namespace VectorOps
