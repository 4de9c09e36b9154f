// Compiled with AVX2 and FMA enabled. Everything here has internal linkage or plain C types, so no inline
// function compiled for AVX2 can stand in for another translation unit's copy on an older CPU.
#include "ArcTangentPolynomial.h"
#include "LaneLoops.h"
#include "TriangularSums.h"
#include "VectorKernels.h"

#include <immintrin.h>
#include <iterator>
#include <limits>
#include <sleef.h>

namespace
{
    // Floats per __m256 register. Every loop below handles whole groups of this many elements with
    // vector code, then handles the remainder on its own.
    constexpr int lanes = 8;
    constexpr float pi = 3.14159265358979323846f;
    constexpr float twoPi = 2.0f * pi;

    // Runs fn over full groups of eight, loading and storing unaligned. A remainder of one to
    // seven values is copied into an aligned buffer whose other lanes hold 1.0f, so fn never sees
    // uninitialised lanes, and only the first n - i results are copied back, so out is never
    // written at or past n. Example: n = 10 runs one full group, then a tail with i = 8 and two
    // live lanes.
    template <typename Fn>
    void unary (const float* in, float* out, int n, Fn&& fn)
    {
        int i = 0;

        for (; i + lanes <= n; i += lanes)
            _mm256_storeu_ps (out + i, fn (_mm256_loadu_ps (in + i)));

        if (i < n)
        {
            alignas (32) float a[lanes] = { 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f }, r[lanes];

            for (int k = 0; k < n - i; ++k)
                a[k] = in[i + k];

            _mm256_store_ps (r, fn (_mm256_load_ps (a)));

            for (int k = 0; k < n - i; ++k)
                out[i + k] = r[k];
        }
    }

    /** atan (num / den) for 0 <= num <= den, four lanes in double precision. */
    __m256d atanOfRatio (__m256d num, __m256d den)
    {
        using namespace ArcTangentPolynomial;

        // Above tan(pi/8) the ratio is reduced: pi/4 + atan ((n - d) / (n + d)), exact in double.
        const auto reduce = _mm256_cmp_pd (num, _mm256_mul_pd (den, _mm256_set1_pd (tanPiOver8)), _CMP_GT_OQ);
        // Reduction for ratios above tan(pi/8): atan(t) = pi/4 + atan((t - 1) / (t + 1)) with t =
        // num / den, written as (num - den) / (num + den) so no rounded quotient enters it. The
        // reduced argument may be negative, but its size stays at most tan(pi/8), where the
        // polynomial is used.
        const auto n = _mm256_blendv_pd (num, _mm256_sub_pd (num, den), reduce);
        // The max bounds the denominator below by tinyDenominator, so num = den = 0 divides by
        // that instead of by zero.
        const auto d = _mm256_max_pd (_mm256_blendv_pd (den, _mm256_add_pd (num, den), reduce), _mm256_set1_pd (tinyDenominator));
        const auto t = _mm256_div_pd (n, d);
        const auto z = _mm256_mul_pd (t, t);

        // Horner's scheme in z = t^2, from coefficients[0] through the last, each step one fused
        // multiply-add. Then r = t + t z p gives an odd polynomial in t.
        auto p = _mm256_set1_pd (coefficients[0]);

        for (size_t k = 1; k < std::size (coefficients); ++k)
            p = _mm256_fmadd_pd (p, z, _mm256_set1_pd (coefficients[k]));

        const auto r = _mm256_fmadd_pd (_mm256_mul_pd (t, z), p, t);
        // reduce is all ones or all zeros per lane, so the AND adds quarterPi only in reduced
        // lanes.
        return _mm256_add_pd (r, _mm256_and_pd (reduce, _mm256_set1_pd (quarterPi)));
    }

    /** Four lanes of atan2 (|y|, x) from the float parts atan2Lanes prepares. */
    __m256d atan2Half (__m128 num, __m128 den, __m128 swapped, __m128 x)
    {
        // The single-precision parts widen to double here, so all further arithmetic until the
        // final conversion is in double.
        auto r = atanOfRatio (_mm256_cvtps_pd (num), _mm256_cvtps_pd (den));
        // swapped is a 32-bit all-ones or all-zeros mask. Sign-extending it to 64 bits gives the
        // 64-bit lanes the sign bit that blendv_pd tests. Where |y| > |x| the ratio was |x| / |y|,
        // so the angle is pi/2 - r.
        const auto swap = _mm256_castsi256_pd (_mm256_cvtepi32_epi64 (_mm_castps_si128 (swapped)));
        r = _mm256_blendv_pd (r, _mm256_sub_pd (_mm256_set1_pd (ArcTangentPolynomial::halfPi), r), swap);

        // blendv picks by the sign bit, so x = -0 takes the pi - r branch as atan2 wants.
        return _mm256_blendv_pd (r, _mm256_sub_pd (_mm256_set1_pd (ArcTangentPolynomial::pi), r), _mm256_cvtps_pd (x));
    }

    /**
        atan2 evaluated in double precision and rounded once, so the result is the correctly
        rounded float but for exact values within about 1e-11 of a rounding boundary. Signed zeros
        give the C library's angles, two infinities the diagonals, NaN gives NaN.
    */
    __m256 atan2Lanes (__m256 y, __m256 x)
    {
        // Works on magnitudes with num = min and den = max, so the ratio lies in [0, 1]. The
        // quadrant is restored from swapped and x's sign, and y's sign is ORed in last. Example: y
        // = 1, x = -1 gives num = den = 1, which is reduced to t = 0 and r = pi/4. Negative x
        // gives pi - pi/4, and positive y leaves 3pi/4.
        const auto signBit = _mm256_set1_ps (-0.0f);
        const auto ax = _mm256_andnot_ps (signBit, x);
        const auto ay = _mm256_andnot_ps (signBit, y);

        // Two infinities make a ratio of one; one infinity makes an exact 0 or pi/2 below.
        const auto bothInfinite = _mm256_cmp_ps (_mm256_min_ps (ax, ay), _mm256_set1_ps (std::numeric_limits<float>::infinity()), _CMP_EQ_OQ);
        const auto num = _mm256_blendv_ps (_mm256_min_ps (ax, ay), _mm256_set1_ps (1.0f), bothInfinite);
        const auto den = _mm256_blendv_ps (_mm256_max_ps (ax, ay), _mm256_set1_ps (1.0f), bothInfinite);
        const auto swapped = _mm256_cmp_ps (ay, ax, _CMP_GT_OQ);

        const auto low = atan2Half (_mm256_castps256_ps128 (num), _mm256_castps256_ps128 (den),
                                    _mm256_castps256_ps128 (swapped), _mm256_castps256_ps128 (x));
        const auto high = atan2Half (_mm256_extractf128_ps (num, 1), _mm256_extractf128_ps (den, 1),
                                     _mm256_extractf128_ps (swapped, 1), _mm256_extractf128_ps (x, 1));
        // Each half is converted to float exactly once, which is the single rounding. ORing in y's
        // sign bit turns y = -0 into -0 or -pi.
        const auto angle = _mm256_or_ps (_mm256_set_m128 (_mm256_cvtpd_ps (high), _mm256_cvtpd_ps (low)),
                                         _mm256_and_ps (y, signBit));
        // The unordered compare is all ones in any lane where x or y is NaN. ORing it in sets
        // every bit of that lane, which is a NaN pattern.
        return _mm256_or_ps (angle, _mm256_cmp_ps (x, y, _CMP_UNORD_Q));
    }

    // Takes sixteen floats, that is eight interleaved bins, and writes eight magnitudes and eight
    // phases. _mm256_shuffle_ps only moves values within each 128-bit half, which is why the
    // permute is needed. The magnitude's squares are multiplied and added without fusing, so each
    // product rounds on its own.
    void polarGroup (const float* bins, float* magnitude, float* phase)
    {
        // Lanes come out as bins 0 1 4 5 2 3 6 7 after the in-lane shuffles; a permute restores order.
        const auto lo = _mm256_loadu_ps (bins);
        const auto hi = _mm256_loadu_ps (bins + 8);
        const auto order = _mm256_setr_epi32 (0, 1, 4, 5, 2, 3, 6, 7);
        const auto re = _mm256_permutevar8x32_ps (_mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0)), order);
        const auto im = _mm256_permutevar8x32_ps (_mm256_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1)), order);
        _mm256_storeu_ps (magnitude, _mm256_sqrt_ps (_mm256_add_ps (_mm256_mul_ps (re, re), _mm256_mul_ps (im, im))));
        _mm256_storeu_ps (phase, atan2Lanes (im, re));
    }

    void polar (const float* bins, float* magnitude, float* phase, int n)
    {
        LaneLoops::overTwoOutputs<lanes, 2> (bins, magnitude, phase, n, polarGroup);
    }

    void sinCos (const float* angle, float* sine, float* cosine, int n)
    {
        LaneLoops::overTwoOutputs<lanes, 1> (angle, sine, cosine, n, [] (const float* in, float* s, float* c)
        {
            // SLEEF returns the sines in .x and the cosines in .y. The u10 in the name marks its
            // 1.0 ULP bound.
            const auto r = Sleef_sincosf8_u10avx2 (_mm256_loadu_ps (in));
            _mm256_storeu_ps (s, r.x);
            _mm256_storeu_ps (c, r.y);
        });
    }

    void atan2 (const float* y, const float* x, float* angle, int n)
    {
        LaneLoops::overPairs<lanes> (y, x, angle, n, [] (const float* a, const float* b, float* out)
        {
            _mm256_storeu_ps (out, atan2Lanes (_mm256_loadu_ps (a), _mm256_loadu_ps (b)));
        });
    }

    // In SLEEF's names, u35 and u10 give the error bound in tenths of a ULP.
    void log (const float* in, float* out, int n)   { unary (in, out, n, [] (__m256 x) { return Sleef_logf8_u35avx2 (x); }); }
    void exp (const float* in, float* out, int n)   { unary (in, out, n, [] (__m256 x) { return Sleef_expf8_u10avx2 (x); }); }
    void tanh (const float* in, float* out, int n)  { unary (in, out, n, [] (__m256 x) { return Sleef_tanhf8_u35avx2 (x); }); }
    void log10 (const float* in, float* out, int n) { unary (in, out, n, [] (__m256 x) { return Sleef_log10f8_u10avx2 (x); }); }

    /** Eight running partial sums folded in a fixed order, as the SSE2 set does. */
    float sum (const float* in, int n)
    {
        // Eight running sums, one per lane. For a given n the order of additions is fixed and does
        // not depend on the arrays' alignment.
        auto acc = _mm256_setzero_ps();
        int i = 0;

        for (; i + 8 <= n; i += 8)
            acc = _mm256_add_ps (acc, _mm256_loadu_ps (in + i));

        alignas (32) float partial[8];
        _mm256_store_ps (partial, acc);

        // The last one to seven values go into partial[0] upward. Example: n = 11 adds in[8],
        // in[9] and in[10] to partial[0], partial[1] and partial[2]. For n = 0 the result is 0.
        for (int k = 0; i < n; ++i, ++k)
            partial[k] += in[i];

        // Lanes four apart are added first, then pairs of those pairs, in a fixed tree.
        return ((partial[0] + partial[4]) + (partial[1] + partial[5]))
             + ((partial[2] + partial[6]) + (partial[3] + partial[7]));
    }

    // Divides by 2 pi and takes floor, the same steps that wrap takes for the remainder. Example:
    // x = 4 gives floor((4 + pi) / 2 pi) = floor(1.137) = 1, so 4 - 2 pi is about -2.283.
    __m256 wrapLanes (__m256 x)
    {
        const auto vTwoPi = _mm256_set1_ps (twoPi);
        const auto turns = _mm256_floor_ps (_mm256_div_ps (_mm256_add_ps (x, _mm256_set1_ps (pi)), vTwoPi));
        return _mm256_sub_ps (x, _mm256_mul_ps (vTwoPi, turns));
    }

    float wrap (float x)
    {
        // _mm_floor_ss floors the single value without going through an integer, so large or NaN
        // sums do not pass through an int conversion.
        const auto turns = _mm_cvtss_f32 (_mm_floor_ss (_mm_setzero_ps(), _mm_set_ss ((x + pi) / twoPi)));
        return x - twoPi * turns;
    }

    void rotatePhases (float* phase, const float* turn, int n)
    {
        int b = 0;

        for (; b + lanes <= n; b += lanes)
            _mm256_storeu_ps (phase + b, wrapLanes (_mm256_add_ps (_mm256_loadu_ps (phase + b), _mm256_loadu_ps (turn + b))));

        for (; b < n; ++b)
            phase[b] = wrap (phase[b] + turn[b]);
    }

    /** v with its lanes moved by a permutation, the lanes in `mask` taken from `fill`. */
    template <int mask>
    __m256i shifted (__m256i v, __m256i permutation, __m256i fill)
    {
        return _mm256_blend_epi32 (_mm256_permutevar8x32_epi32 (v, permutation), fill, mask);
    }

    /** Each lane the largest of itself, the lanes below it and `carry`. */
    __m256i runningMax (__m256i v, __m256i carry)
    {
        // Prefix maximum in three steps, shifting up by one, two and four lanes, with -1 filling
        // the lanes that have nothing below them. Indices only grow with the lane, so the maximum
        // is the nearest peak at or below each lane, or -1.
        const auto none = _mm256_set1_epi32 (-1);
        v = _mm256_max_epi32 (v, shifted<0x01> (v, _mm256_setr_epi32 (0, 0, 1, 2, 3, 4, 5, 6), none));
        v = _mm256_max_epi32 (v, shifted<0x03> (v, _mm256_setr_epi32 (0, 0, 0, 1, 2, 3, 4, 5), none));
        v = _mm256_max_epi32 (v, shifted<0x0f> (v, _mm256_setr_epi32 (0, 0, 0, 0, 0, 1, 2, 3), none));
        return _mm256_max_epi32 (v, carry);
    }

    /** Each half of each lane the smallest of itself, those of the lanes above it and `carry`'s
        (two unsigned 16-bit minima at once). */
    __m256i runningMinsDown (__m256i v, __m256i carry, __m256i far)
    {
        // Suffix minima, mirroring runningMax: lanes shift down by one, two and four, and the top
        // lanes are filled from far. _mm256_min_epu16 compares each 16-bit half separately, so the
        // peak index in the low half and the change key in the high half are reduced in one pass.
        v = _mm256_min_epu16 (v, shifted<0x80> (v, _mm256_setr_epi32 (1, 2, 3, 4, 5, 6, 7, 7), far));
        v = _mm256_min_epu16 (v, shifted<0xc0> (v, _mm256_setr_epi32 (2, 3, 4, 5, 6, 7, 7, 7), far));
        v = _mm256_min_epu16 (v, shifted<0xf0> (v, _mm256_setr_epi32 (4, 5, 6, 7, 7, 7, 7, 7), far));
        return _mm256_min_epu16 (v, carry);
    }

    /** Peaks of eight bins from the padded magnitudes of their left neighbours (p), themselves and their right ones. */
    __m256i peakLanes (const float* p)
    {
        // p is the left neighbour of the group's first bin. The ordered compares are false for
        // NaN, so a NaN magnitude is never a peak, and neither is its left neighbour.
        const auto m = _mm256_loadu_ps (p + 1);
        const auto peak = _mm256_and_ps (_mm256_and_ps (_mm256_cmp_ps (m, _mm256_setzero_ps(), _CMP_GT_OQ),
                                                        _mm256_cmp_ps (m, _mm256_loadu_ps (p), _CMP_GT_OQ)),
                                         _mm256_cmp_ps (m, _mm256_loadu_ps (p + 2), _CMP_GE_OQ));
        return _mm256_castps_si256 (peak);
    }

    /**
        The scalar set's owners, eight bins at a time: upward, a running maximum of the peaks'
        indices gives the nearest peak below; downward, running minima give the nearest peak above
        (low 16 bits) and the nearest change of magnitude (high 16 bits, 2 b + 1 for a rise and
        2 b for a fall). Bins and keys stay below 0xfffe, which marks "none".
    */
    bool partialOwners (const float* magnitude, int* owner, float* padded, int n)
    {
        // Upward pass: each lane holds its index if it is a peak, else -1. The running maximum,
        // seeded with the previous group's last lane, is stored as a provisional owner.
        const auto groups = LaneLoops::padForNeighbours<lanes> (magnitude, padded, n);

        const auto none = _mm256_set1_epi32 (-1);
        const auto noPeak = _mm256_set1_epi32 (0xffff);
        const auto noChange = _mm256_set1_epi32 (0xfffe);
        const auto far = _mm256_set1_epi32 ((int) 0xfffeffffu);
        const auto laneIndex = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        auto carry = none;

        for (int g = 0; g < groups; ++g)
        {
            const auto index = _mm256_add_epi32 (_mm256_set1_epi32 (g * lanes), laneIndex);
            const auto below = runningMax (_mm256_blendv_epi8 (none, index, peakLanes (padded + g * lanes)), carry);
            _mm256_storeu_si256 (reinterpret_cast<__m256i*> (owner + g * lanes), below);
            carry = _mm256_permutevar8x32_epi32 (below, _mm256_set1_epi32 (7));
        }

        // After the last group every lane of carry is the highest peak found, still -1 if there
        // was none. In that case owners are left as they are and the function returns false.
        if (_mm_cvtsi128_si32 (_mm256_castsi256_si128 (carry)) < 0)
            return false;

        auto carries = far;

        for (int g = groups - 1; g >= 0; --g)
        {
            const auto* p = padded + g * lanes;
            const auto m = _mm256_loadu_ps (p + 1);
            const auto right = _mm256_loadu_ps (p + 2);
            const auto peak = peakLanes (p);
            const auto index = _mm256_add_epi32 (_mm256_set1_epi32 (g * lanes), laneIndex);

            // right != m as an unordered compare also counts NaN neighbours as a change. rise is
            // -1 where the right neighbour is larger, so key = 2 b + 1 for a rise and 2 b for a
            // fall. Because keys grow with b, the minimum is the nearest change.
            const auto change = _mm256_castps_si256 (_mm256_cmp_ps (right, m, _CMP_NEQ_UQ));
            const auto rise = _mm256_castps_si256 (_mm256_cmp_ps (right, m, _CMP_GT_OQ));
            const auto key = _mm256_sub_epi32 (_mm256_add_epi32 (index, index), rise);
            const auto both = runningMinsDown (_mm256_or_si256 (_mm256_slli_epi32 (_mm256_blendv_epi8 (noChange, key, change), 16),
                                                                _mm256_blendv_epi8 (noPeak, index, peak)),
                                               carries, far);
            // Example: magnitudes 0 3 1 1 2 5 0 have peaks at bins 1 and 5. Bin 2 has no change,
            // and bin 3 has a rise, key 7, which is odd. So bins 2 to 4 take bin 5, bin 0 has
            // nothing below and takes bin 1, and bin 6 keeps bin 5.
            const auto above = _mm256_and_si256 (both, noPeak);
            const auto nearestChange = _mm256_srli_epi32 (both, 16);

            auto* ownerLanes = reinterpret_cast<__m256i*> (owner + g * lanes);
            const auto below = _mm256_loadu_si256 (ownerLanes);
            const auto noBelow = _mm256_cmpeq_epi32 (below, none);
            const auto hasAbove = _mm256_xor_si256 (_mm256_cmpeq_epi32 (above, noPeak), none);
            const auto risesNext = _mm256_cmpeq_epi32 (_mm256_and_si256 (nearestChange, _mm256_set1_epi32 (1)), _mm256_set1_epi32 (1));
            // A peak always keeps itself. Any other bin takes the peak above when there is none
            // below, or when one exists above and its nearest change upward is a rise.
            const auto takeAbove = _mm256_andnot_si256 (peak, _mm256_or_si256 (noBelow, _mm256_and_si256 (hasAbove, risesNext)));
            _mm256_storeu_si256 (ownerLanes, _mm256_blendv_epi8 (below, above, takeAbove));

            // The group's lowest lane, broadcast, seeds the suffix minima of the group below.
            carries = _mm256_permutevar8x32_epi32 (both, _mm256_setzero_si256());
        }

        return true;
    }

    // owner must come from a partialOwners call that returned true. The gathers read recorded and
    // advanced at every owner index, peaks included, so each owner must be a valid index into both
    // arrays.
    void turnWithOwners (float* phase, const float* step, const float* recorded, const float* advanced,
                         const int* owner, int n)
    {
        const auto laneIndex = _mm256_setr_epi32 (0, 1, 2, 3, 4, 5, 6, 7);
        int b = 0;

        for (; b + lanes <= n; b += lanes)
        {
            const auto o = _mm256_loadu_si256 (reinterpret_cast<const __m256i*> (owner + b));
            // A lane is its own peak when its owner equals its own index. Such a lane advances by
            // its step, and every other lane keeps its recorded offset from its owner. Example:
            // advanced[o] = 2.0, recorded[b] = 1.2, recorded[o] = 1.0 gives 2.2, which the wrap
            // leaves unchanged.
            const auto isPeak = _mm256_castsi256_ps (_mm256_cmpeq_epi32 (o, _mm256_add_epi32 (_mm256_set1_epi32 (b), laneIndex)));
            const auto own = _mm256_add_ps (_mm256_loadu_ps (phase + b), _mm256_loadu_ps (step + b));
            const auto offset = _mm256_sub_ps (_mm256_loadu_ps (recorded + b), _mm256_i32gather_ps (recorded, o, 4));
            const auto fromOwner = _mm256_add_ps (_mm256_i32gather_ps (advanced, o, 4), offset);
            _mm256_storeu_ps (phase + b, wrapLanes (_mm256_blendv_ps (fromOwner, own, isPeak)));
        }

        for (; b < n; ++b)
        {
            const auto o = owner[b];
            phase[b] = o == b ? wrap (phase[b] + step[b]) : wrap (advanced[o] + (recorded[b] - recorded[o]));
        }
    }

    void triangular (const float* in, int radius, float* out, int n, float* scratch)
    {
        // Every set's triangular comes from the same TriangularSums code.
        TriangularSums::triangular (in, radius, out, n, scratch);
    }

    void smoothTail (const float* target, float* state, const float* rise, const float* fall, int n)
    {
        for (int b = 0; b < n; ++b)
        {
            // A NaN in target or state makes the comparison false, so w becomes fall. The vector
            // loop's ordered compare makes the same choice.
            const auto w = target[b] >= state[b] ? rise[b] : fall[b];
            state[b] = w * target[b] + (1.0f - w) * state[b];
        }
    }

    void smooth (const float* target, float* state, const float* rise, const float* fall, int n)
    {
        const auto one = _mm256_set1_ps (1.0f);
        int b = 0;

        for (; b + lanes <= n; b += lanes)
        {
            const auto t = _mm256_loadu_ps (target + b);
            const auto p = _mm256_loadu_ps (state + b);
            // Example: target 1, state 0, rise 0.5 gives state 0.5. The multiplies and the add are
            // kept unfused, as in smoothTail.
            const auto w = _mm256_blendv_ps (_mm256_loadu_ps (fall + b), _mm256_loadu_ps (rise + b),
                                             _mm256_cmp_ps (t, p, _CMP_GE_OQ));
            _mm256_storeu_ps (state + b, _mm256_add_ps (_mm256_mul_ps (w, t), _mm256_mul_ps (_mm256_sub_ps (one, w), p)));
        }

        smoothTail (target + b, state + b, rise + b, fall + b, n - b);
    }

    /** Interleaves eight real and eight imaginary parts into bins. */
    void storeInterleaved (float* bins, __m256 re, __m256 im)
    {
        // unpacklo and unpackhi interleave within 128-bit halves. The two permute2f128 calls then
        // join the low halves into bins 0 to 3 and the high halves into bins 4 to 7.
        const auto lo = _mm256_unpacklo_ps (re, im);   // bins 0 1 | 4 5
        const auto hi = _mm256_unpackhi_ps (re, im);   // bins 2 3 | 6 7
        _mm256_storeu_ps (bins, _mm256_permute2f128_ps (lo, hi, 0x20));
        _mm256_storeu_ps (bins + 8, _mm256_permute2f128_ps (lo, hi, 0x31));
    }

    void blendPolar (const float* magnitude, const float* sinA, const float* cosA,
                     const float* sinB, const float* cosB, float amount, float* bins, int n)
    {
        const auto a = _mm256_set1_ps (amount);
        const auto rest = _mm256_set1_ps (1.0f - amount);
        const auto tiny = _mm256_set1_ps (1.0e-10f);
        int b = 0;

        for (; b + lanes <= n; b += lanes)
        {
            const auto x = _mm256_add_ps (_mm256_mul_ps (rest, _mm256_loadu_ps (cosA + b)), _mm256_mul_ps (a, _mm256_loadu_ps (cosB + b)));
            const auto y = _mm256_add_ps (_mm256_mul_ps (rest, _mm256_loadu_ps (sinA + b)), _mm256_mul_ps (a, _mm256_loadu_ps (sinB + b)));
            // The 1e-10 keeps the division finite when the blend cancels. Example: amount 0.5 with
            // phases 0 and pi gives x = y = 0, so a finite magnitude yields bins of 0, not NaN.
            const auto length = _mm256_add_ps (_mm256_sqrt_ps (_mm256_add_ps (_mm256_mul_ps (x, x), _mm256_mul_ps (y, y))), tiny);
            const auto k = _mm256_div_ps (_mm256_loadu_ps (magnitude + b), length);
            storeInterleaved (bins + 2 * b, _mm256_mul_ps (x, k), _mm256_mul_ps (y, k));
        }

        for (; b < n; ++b)
        {
            const auto x = (1.0f - amount) * cosA[b] + amount * cosB[b];
            const auto y = (1.0f - amount) * sinA[b] + amount * sinB[b];
            // _mm_sqrt_ss uses the same square-root instruction as the vector lanes for the
            // remainder.
            const auto length = _mm_cvtss_f32 (_mm_sqrt_ss (_mm_set_ss (x * x + y * y))) + 1.0e-10f;
            const auto k = magnitude[b] / length;
            bins[2 * b] = x * k;
            bins[2 * b + 1] = y * k;
        }
    }

    void rectangular (const float* magnitude, const float* sine, const float* cosine, float* bins, int n)
    {
        int b = 0;

        for (; b + lanes <= n; b += lanes)
        {
            const auto m = _mm256_loadu_ps (magnitude + b);
            storeInterleaved (bins + 2 * b, _mm256_mul_ps (m, _mm256_loadu_ps (cosine + b)),
                              _mm256_mul_ps (m, _mm256_loadu_ps (sine + b)));
        }

        for (; b < n; ++b)
        {
            bins[2 * b] = magnitude[b] * cosine[b];
            bins[2 * b + 1] = magnitude[b] * sine[b];
        }
    }
}

namespace VectorKernelSets
{
    // The initialiser is positional, so the functions must stay in the order of VectorKernels'
    // members. "avx2" is the name that find looks up.
    const VectorKernels avx2 { polar, sinCos, atan2, log, exp, tanh, log10, sum, rotatePhases, partialOwners,
                               turnWithOwners, triangular, smooth, blendPolar, rectangular, "avx2" };
}
