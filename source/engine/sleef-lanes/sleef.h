#pragma once

/**
    Stands in for SLEEF's header in builds that have no SLEEF library (the Windows cross-build,
    where Debian's archive does not serve SLEEF's source package to cross-build it from). It
    declares the few vector functions the kernel sets call, with SLEEF's names and types, and
    computes each lane with the C library's single-precision function: the results are those of
    the scalar set, and the transcendental loops run a lane at a time.

    The 256-bit functions exist only in translation units compiled for AVX.
*/

#include <cmath>
#include <cstddef>

#include <emmintrin.h>
#if defined (__AVX__)
 #include <immintrin.h>
#endif

struct Sleef___m128_2 { __m128 x, y; };

namespace SleefLanes
{
    template <typename Vector, std::size_t lanes, typename Fn>
    inline Vector map (Vector v, Fn&& fn) noexcept
    {
        union { Vector vector; float lane[lanes]; } value { v };

        for (auto& x : value.lane)
            x = fn (x);

        return value.vector;
    }

    template <typename Vector, std::size_t lanes, typename Fn>
    inline Vector map2 (Vector a, Vector b, Fn&& fn) noexcept
    {
        union { Vector vector; float lane[lanes]; } first { a }, second { b };

        for (std::size_t i = 0; i < lanes; ++i)
            first.lane[i] = fn (first.lane[i], second.lane[i]);

        return first.vector;
    }

    inline float sin (float x) noexcept   { return std::sin (x); }
    inline float cos (float x) noexcept   { return std::cos (x); }
    inline float log (float x) noexcept   { return std::log (x); }
    inline float exp (float x) noexcept   { return std::exp (x); }
    inline float tanh (float x) noexcept  { return std::tanh (x); }
    inline float log10 (float x) noexcept { return std::log10 (x); }
    inline float atan2 (float y, float x) noexcept { return std::atan2 (y, x); }
}

inline __m128 Sleef_logf4_u35sse2 (__m128 x) noexcept   { return SleefLanes::map<__m128, 4> (x, SleefLanes::log); }
inline __m128 Sleef_expf4_u10sse2 (__m128 x) noexcept   { return SleefLanes::map<__m128, 4> (x, SleefLanes::exp); }
inline __m128 Sleef_tanhf4_u35sse2 (__m128 x) noexcept  { return SleefLanes::map<__m128, 4> (x, SleefLanes::tanh); }
inline __m128 Sleef_log10f4_u10sse2 (__m128 x) noexcept { return SleefLanes::map<__m128, 4> (x, SleefLanes::log10); }
inline __m128 Sleef_atan2f4_u10sse2 (__m128 y, __m128 x) noexcept { return SleefLanes::map2<__m128, 4> (y, x, SleefLanes::atan2); }

inline Sleef___m128_2 Sleef_sincosf4_u10sse2 (__m128 x) noexcept
{
    return { SleefLanes::map<__m128, 4> (x, SleefLanes::sin), SleefLanes::map<__m128, 4> (x, SleefLanes::cos) };
}

#if defined (__AVX__)
struct Sleef___m256_2 { __m256 x, y; };

inline __m256 Sleef_logf8_u35avx2 (__m256 x) noexcept   { return SleefLanes::map<__m256, 8> (x, SleefLanes::log); }
inline __m256 Sleef_expf8_u10avx2 (__m256 x) noexcept   { return SleefLanes::map<__m256, 8> (x, SleefLanes::exp); }
inline __m256 Sleef_tanhf8_u35avx2 (__m256 x) noexcept  { return SleefLanes::map<__m256, 8> (x, SleefLanes::tanh); }
inline __m256 Sleef_log10f8_u10avx2 (__m256 x) noexcept { return SleefLanes::map<__m256, 8> (x, SleefLanes::log10); }

inline Sleef___m256_2 Sleef_sincosf8_u10avx2 (__m256 x) noexcept
{
    return { SleefLanes::map<__m256, 8> (x, SleefLanes::sin), SleefLanes::map<__m256, 8> (x, SleefLanes::cos) };
}
#endif
