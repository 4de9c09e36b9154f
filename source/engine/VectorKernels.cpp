#include "VectorKernels.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>

#if defined (__x86_64__) || defined (_M_X64)
 #include <emmintrin.h>
 #include <sleef.h>
 #include "ArcTangentPolynomial.h"
 #include "LaneLoops.h"
 #include "TriangularSums.h"
 #include <iterator>
 #include <limits>
 #define HOLLOWMERE_HAS_SSE2 1
#endif

namespace
{
    constexpr float pi = 3.14159265358979323846f;
    constexpr float twoPi = 2.0f * pi;

    //==============================================================================
    // Element by element, with the C library: the plain rendition of every formula.
    namespace scalar
    {
        /** Every elementary function is evaluated in double precision and rounded once: the
            correctly rounded float but for a double rounding within 2^-29 of a boundary, whatever
            the C library. The libraries' float functions are not correctly rounded and differ
            between platforms (glibc's atan2f misses the nearest float for about one argument
            pair in six); a frozen spectrum adds up its recorded phase steps frame after frame,
            so a one-ulp difference there grows with time. */
        float arcTangent (float y, float x)
        {
            return (float) std::atan2 ((double) y, (double) x);
        }

        template <typename Function>
        void unary (const float* in, float* out, int n, Function&& function)
        {
            for (int i = 0; i < n; ++i)
                out[i] = (float) function ((double) in[i]);
        }

        void polar (const float* bins, float* magnitude, float* phase, int n)
        {
            for (int b = 0; b < n; ++b)
            {
                const auto re = bins[2 * b];
                const auto im = bins[2 * b + 1];
                magnitude[b] = std::sqrt (re * re + im * im);
                phase[b] = arcTangent (im, re);
            }
        }

        void sinCos (const float* angle, float* sine, float* cosine, int n)
        {
            for (int i = 0; i < n; ++i)
            {
                sine[i] = (float) std::sin ((double) angle[i]);
                cosine[i] = (float) std::cos ((double) angle[i]);
            }
        }

        void atan2 (const float* y, const float* x, float* angle, int n)
        {
            for (int i = 0; i < n; ++i)
                angle[i] = arcTangent (y[i], x[i]);
        }

        void log (const float* in, float* out, int n)   { unary (in, out, n, [] (double x) { return std::log (x); }); }
        void exp (const float* in, float* out, int n)   { unary (in, out, n, [] (double x) { return std::exp (x); }); }
        void tanh (const float* in, float* out, int n)  { unary (in, out, n, [] (double x) { return std::tanh (x); }); }
        void log10 (const float* in, float* out, int n) { unary (in, out, n, [] (double x) { return std::log10 (x); }); }

        float sum (const float* in, int n)
        {
            float total = 0.0f;

            for (int i = 0; i < n; ++i)
                total += in[i];

            return total;
        }

        float wrap (float x)
        {
            return x - twoPi * std::floor ((x + pi) / twoPi);
        }

        void rotatePhases (float* phase, const float* turn, int n)
        {
            for (int b = 0; b < n; ++b)
                phase[b] = wrap (phase[b] + turn[b]);
        }

        /*
            Between two neighbouring peaks non-negative magnitudes can only fall (or stay), then rise
            strictly into the next peak: a strict rise that did not go on rising would make a peak.
            The smallest magnitude between them therefore first appears where the falls end, and a
            bin belongs to the right-hand peak exactly when the first change of magnitude from it
            upward is a rise. The vector sets compute the same owners with running maxima and minima.
        */
        bool partialOwners (const float* magnitude, int* owner, float*, int n)
        {
            // Outside the spectrum a magnitude of -1: the edge bins compare like inner ones.
            const auto at = [&] (int b) { return b < 0 || b >= n ? -1.0f : magnitude[b]; };

            // Upward: the nearest peak at or below each bin, -1 below the first.
            auto below = -1;

            for (int b = 0; b < n; ++b)
            {
                const auto m = magnitude[b];

                if (m > 0.0f && m > at (b - 1) && m >= at (b + 1))
                    below = b;

                owner[b] = below;
            }

            if (below < 0)
                return false;

            // Downward: the nearest peak above, and whether the next change upward is a rise.
            auto above = -1;
            auto risesNext = false;

            for (int b = n - 1; b >= 0; --b)
            {
                const auto m = magnitude[b];
                const auto right = at (b + 1);

                if (right != m)
                    risesNext = right > m;

                if (owner[b] == b)
                    above = b;
                else if (above >= 0 && (owner[b] < 0 || risesNext))
                    owner[b] = above;
            }

            return true;
        }

        void turnWithOwners (float* phase, const float* step, const float* recorded, const float* advanced,
                             const int* owner, int n)
        {
            for (int b = 0; b < n; ++b)
            {
                const auto o = owner[b];
                phase[b] = o == b ? wrap (phase[b] + step[b]) : wrap (advanced[o] + (recorded[b] - recorded[o]));
            }
        }

        void triangular (const float* in, int radius, float* out, int n, float*)
        {
            for (int b = 0; b < n; ++b)
            {
                float acc = 0.0f;

                for (int d = -radius; d <= radius; ++d)
                    acc += (1.0f - (float) std::abs (d) / (float) (radius + 1)) * in[b + d];

                out[b] = acc;
            }
        }

        void smooth (const float* target, float* state, const float* rise, const float* fall, int n)
        {
            for (int b = 0; b < n; ++b)
            {
                const auto w = target[b] >= state[b] ? rise[b] : fall[b];
                state[b] = w * target[b] + (1.0f - w) * state[b];
            }
        }

        void blendPolar (const float* magnitude, const float* sinA, const float* cosA,
                         const float* sinB, const float* cosB, float amount, float* bins, int n)
        {
            for (int b = 0; b < n; ++b)
            {
                const auto x = (1.0f - amount) * cosA[b] + amount * cosB[b];
                const auto y = (1.0f - amount) * sinA[b] + amount * sinB[b];
                const auto k = magnitude[b] / (std::sqrt (x * x + y * y) + 1.0e-10f);
                bins[2 * b] = x * k;
                bins[2 * b + 1] = y * k;
            }
        }

        void rectangular (const float* magnitude, const float* sine, const float* cosine, float* bins, int n)
        {
            for (int b = 0; b < n; ++b)
            {
                bins[2 * b] = magnitude[b] * cosine[b];
                bins[2 * b + 1] = magnitude[b] * sine[b];
            }
        }
    }

   #if HOLLOWMERE_HAS_SSE2
    //==============================================================================
    // Four lanes of SSE2: the baseline of every x86-64 CPU.
    namespace sse2
    {
        constexpr int lanes = 4;

        /** Runs a four-lane function over n values; the last partial group goes through a padded copy. */
        template <typename Fn>
        void unary (const float* in, float* out, int n, Fn&& fn)
        {
            int i = 0;

            for (; i + lanes <= n; i += lanes)
                _mm_storeu_ps (out + i, fn (_mm_loadu_ps (in + i)));

            if (i < n)
            {
                alignas (16) float a[lanes] = { 1.0f, 1.0f, 1.0f, 1.0f }, r[lanes];

                for (int k = 0; k < n - i; ++k)
                    a[k] = in[i + k];

                _mm_store_ps (r, fn (_mm_load_ps (a)));

                for (int k = 0; k < n - i; ++k)
                    out[i + k] = r[k];
            }
        }

        /** Picks b where the mask's lanes are all ones, a where they are zero. */
        __m128d select (__m128d mask, __m128d a, __m128d b)
        {
            return _mm_or_pd (_mm_andnot_pd (mask, a), _mm_and_pd (mask, b));
        }

        /** atan (num / den) for 0 <= num <= den, two lanes in double precision. */
        __m128d atanOfRatio (__m128d num, __m128d den)
        {
            using namespace ArcTangentPolynomial;

            // Above tan(pi/8) the ratio is reduced: pi/4 + atan ((n - d) / (n + d)), exact in double.
            const auto reduce = _mm_cmpgt_pd (num, _mm_mul_pd (den, _mm_set1_pd (tanPiOver8)));
            const auto n = select (reduce, num, _mm_sub_pd (num, den));
            const auto d = _mm_max_pd (select (reduce, den, _mm_add_pd (num, den)), _mm_set1_pd (tinyDenominator));
            const auto t = _mm_div_pd (n, d);
            const auto z = _mm_mul_pd (t, t);

            auto p = _mm_set1_pd (coefficients[0]);

            for (size_t k = 1; k < std::size (coefficients); ++k)
                p = _mm_add_pd (_mm_mul_pd (p, z), _mm_set1_pd (coefficients[k]));

            const auto r = _mm_add_pd (_mm_mul_pd (_mm_mul_pd (t, z), p), t);
            return _mm_add_pd (r, _mm_and_pd (reduce, _mm_set1_pd (quarterPi)));
        }

        /** Two lanes of atan2 (|y|, x); the masks hold two floats' worth of ones per lane. */
        __m128d atan2Half (__m128 num, __m128 den, __m128 swappedMask, __m128 xNegativeMask)
        {
            auto r = atanOfRatio (_mm_cvtps_pd (num), _mm_cvtps_pd (den));
            r = select (_mm_castps_pd (swappedMask), r, _mm_sub_pd (_mm_set1_pd (ArcTangentPolynomial::halfPi), r));
            return select (_mm_castps_pd (xNegativeMask), r, _mm_sub_pd (_mm_set1_pd (ArcTangentPolynomial::pi), r));
        }

        /**
            atan2 evaluated in double precision and rounded once, as the wide sets do (without
            fused multiply-adds, which moves the double result by far less than the slack): the
            correctly rounded float but for values within about 1e-11 of a rounding boundary.
            Signed zeros give the C library's angles, two infinities the diagonals, NaN gives NaN.
        */
        __m128 atan2Lanes (__m128 y, __m128 x)
        {
            const auto signBit = _mm_set1_ps (-0.0f);
            const auto ax = _mm_andnot_ps (signBit, x);
            const auto ay = _mm_andnot_ps (signBit, y);
            const auto smaller = _mm_min_ps (ax, ay);

            // Two infinities make a ratio of one; one infinity makes an exact 0 or pi/2.
            const auto bothInfinite = _mm_cmpeq_ps (smaller, _mm_set1_ps (std::numeric_limits<float>::infinity()));
            const auto one = _mm_set1_ps (1.0f);
            const auto num = _mm_or_ps (_mm_andnot_ps (bothInfinite, smaller), _mm_and_ps (bothInfinite, one));
            const auto den = _mm_or_ps (_mm_andnot_ps (bothInfinite, _mm_max_ps (ax, ay)), _mm_and_ps (bothInfinite, one));
            const auto swapped = _mm_cmpgt_ps (ay, ax);

            // x = -0 counts as negative, so it takes the pi - r branch as atan2 wants.
            const auto xNegative = _mm_castsi128_ps (_mm_srai_epi32 (_mm_castps_si128 (x), 31));

            const auto low = atan2Half (num, den, _mm_unpacklo_ps (swapped, swapped), _mm_unpacklo_ps (xNegative, xNegative));
            const auto high = atan2Half (_mm_movehl_ps (num, num), _mm_movehl_ps (den, den),
                                         _mm_unpackhi_ps (swapped, swapped), _mm_unpackhi_ps (xNegative, xNegative));
            const auto angle = _mm_or_ps (_mm_movelh_ps (_mm_cvtpd_ps (low), _mm_cvtpd_ps (high)), _mm_and_ps (y, signBit));
            return _mm_or_ps (angle, _mm_cmpunord_ps (x, y));
        }

        void polarGroup (const float* bins, float* magnitude, float* phase)
        {
            const auto lo = _mm_loadu_ps (bins);
            const auto hi = _mm_loadu_ps (bins + 4);
            const auto re = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (2, 0, 2, 0));
            const auto im = _mm_shuffle_ps (lo, hi, _MM_SHUFFLE (3, 1, 3, 1));
            _mm_storeu_ps (magnitude, _mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (re, re), _mm_mul_ps (im, im))));
            _mm_storeu_ps (phase, atan2Lanes (im, re));
        }

        void polar (const float* bins, float* magnitude, float* phase, int n)
        {
            LaneLoops::overTwoOutputs<lanes, 2> (bins, magnitude, phase, n, polarGroup);
        }

        void sinCos (const float* angle, float* sine, float* cosine, int n)
        {
            LaneLoops::overTwoOutputs<lanes, 1> (angle, sine, cosine, n, [] (const float* in, float* s, float* c)
            {
                const auto r = Sleef_sincosf4_u10sse2 (_mm_loadu_ps (in));
                _mm_storeu_ps (s, r.x);
                _mm_storeu_ps (c, r.y);
            });
        }

        void atan2 (const float* y, const float* x, float* angle, int n)
        {
            LaneLoops::overPairs<lanes> (y, x, angle, n, [] (const float* a, const float* b, float* out)
            {
                _mm_storeu_ps (out, atan2Lanes (_mm_loadu_ps (a), _mm_loadu_ps (b)));
            });
        }

        void log (const float* in, float* out, int n)   { unary (in, out, n, [] (__m128 x) { return Sleef_logf4_u35sse2 (x); }); }
        void exp (const float* in, float* out, int n)   { unary (in, out, n, [] (__m128 x) { return Sleef_expf4_u10sse2 (x); }); }
        void tanh (const float* in, float* out, int n)  { unary (in, out, n, [] (__m128 x) { return Sleef_tanhf4_u35sse2 (x); }); }
        void log10 (const float* in, float* out, int n) { unary (in, out, n, [] (__m128 x) { return Sleef_log10f4_u10sse2 (x); }); }

        /** Eight running partial sums (two registers), folded in a fixed order: as the AVX2 set. */
        float sum (const float* in, int n)
        {
            auto a = _mm_setzero_ps(), b = _mm_setzero_ps();
            int i = 0;

            for (; i + 8 <= n; i += 8)
            {
                a = _mm_add_ps (a, _mm_loadu_ps (in + i));
                b = _mm_add_ps (b, _mm_loadu_ps (in + i + 4));
            }

            alignas (16) float partial[8];
            _mm_store_ps (partial, a);
            _mm_store_ps (partial + 4, b);

            for (int k = 0; i < n; ++i, ++k)
                partial[k] += in[i];

            return ((partial[0] + partial[4]) + (partial[1] + partial[5]))
                 + ((partial[2] + partial[6]) + (partial[3] + partial[7]));
        }

        void triangular (const float* in, int radius, float* out, int n, float* scratch)
        {
            TriangularSums::triangular (in, radius, out, n, scratch);
        }

        void smooth (const float* target, float* state, const float* rise, const float* fall, int n)
        {
            const auto one = _mm_set1_ps (1.0f);
            int b = 0;

            for (; b + lanes <= n; b += lanes)
            {
                const auto t = _mm_loadu_ps (target + b);
                const auto p = _mm_loadu_ps (state + b);
                const auto rising = _mm_cmpge_ps (t, p);
                const auto w = _mm_or_ps (_mm_and_ps (rising, _mm_loadu_ps (rise + b)),
                                          _mm_andnot_ps (rising, _mm_loadu_ps (fall + b)));
                _mm_storeu_ps (state + b, _mm_add_ps (_mm_mul_ps (w, t), _mm_mul_ps (_mm_sub_ps (one, w), p)));
            }

            scalar::smooth (target + b, state + b, rise + b, fall + b, n - b);
        }

        void blendPolar (const float* magnitude, const float* sinA, const float* cosA,
                         const float* sinB, const float* cosB, float amount, float* bins, int n)
        {
            const auto a = _mm_set1_ps (amount);
            const auto rest = _mm_set1_ps (1.0f - amount);
            const auto tiny = _mm_set1_ps (1.0e-10f);
            int b = 0;

            for (; b + lanes <= n; b += lanes)
            {
                const auto x = _mm_add_ps (_mm_mul_ps (rest, _mm_loadu_ps (cosA + b)), _mm_mul_ps (a, _mm_loadu_ps (cosB + b)));
                const auto y = _mm_add_ps (_mm_mul_ps (rest, _mm_loadu_ps (sinA + b)), _mm_mul_ps (a, _mm_loadu_ps (sinB + b)));
                const auto length = _mm_add_ps (_mm_sqrt_ps (_mm_add_ps (_mm_mul_ps (x, x), _mm_mul_ps (y, y))), tiny);
                const auto k = _mm_div_ps (_mm_loadu_ps (magnitude + b), length);
                const auto re = _mm_mul_ps (x, k);
                const auto im = _mm_mul_ps (y, k);
                _mm_storeu_ps (bins + 2 * b, _mm_unpacklo_ps (re, im));
                _mm_storeu_ps (bins + 2 * b + 4, _mm_unpackhi_ps (re, im));
            }

            scalar::blendPolar (magnitude + b, sinA + b, cosA + b, sinB + b, cosB + b, amount, bins + 2 * b, n - b);
        }

        void rectangular (const float* magnitude, const float* sine, const float* cosine, float* bins, int n)
        {
            int b = 0;

            for (; b + lanes <= n; b += lanes)
            {
                const auto m = _mm_loadu_ps (magnitude + b);
                const auto re = _mm_mul_ps (m, _mm_loadu_ps (cosine + b));
                const auto im = _mm_mul_ps (m, _mm_loadu_ps (sine + b));
                _mm_storeu_ps (bins + 2 * b, _mm_unpacklo_ps (re, im));
                _mm_storeu_ps (bins + 2 * b + 4, _mm_unpackhi_ps (re, im));
            }

            scalar::rectangular (magnitude + b, sine + b, cosine + b, bins + 2 * b, n - b);
        }

        __m128i select (__m128i mask, __m128i a, __m128i b)
        {
            return _mm_or_si128 (_mm_and_si128 (mask, a), _mm_andnot_si128 (mask, b));
        }

        /** Peaks of four bins from the padded magnitudes of their left neighbours (p), themselves and their right ones. */
        __m128i peakLanes (const float* p)
        {
            const auto m = _mm_loadu_ps (p + 1);
            return _mm_castps_si128 (_mm_and_ps (_mm_and_ps (_mm_cmpgt_ps (m, _mm_setzero_ps()), _mm_cmpgt_ps (m, _mm_loadu_ps (p))),
                                                 _mm_cmpge_ps (m, _mm_loadu_ps (p + 2))));
        }

        /**
            The scalar set's owners, four bins at a time, as the AVX2 set finds them but with the
            running extremes as maxima of 16-bit halves (SSE2 has no 32-bit maximum): upward of
            bin + 1 (0 for none), downward of 0x7fff - bin (low half) and 0x7ffe - the change key
            (high half, 2 b + 1 for a rise, 2 b for a fall), 0 for none in both.
        */
        bool partialOwners (const float* magnitude, int* owner, float* padded, int n)
        {
            const auto groups = LaneLoops::padForNeighbours<lanes> (magnitude, padded, n);

            const auto laneIndex = _mm_setr_epi32 (0, 1, 2, 3);
            const auto one = _mm_set1_epi32 (1);
            auto carry = _mm_setzero_si128();

            for (int g = 0; g < groups; ++g)
            {
                const auto index = _mm_add_epi32 (_mm_set1_epi32 (g * lanes), laneIndex);
                auto v = _mm_and_si128 (peakLanes (padded + g * lanes), _mm_add_epi32 (index, one));
                v = _mm_max_epi16 (v, _mm_slli_si128 (v, 4));
                v = _mm_max_epi16 (v, _mm_slli_si128 (v, 8));
                v = _mm_max_epi16 (v, carry);
                _mm_storeu_si128 (reinterpret_cast<__m128i*> (owner + g * lanes), _mm_sub_epi32 (v, one));
                carry = _mm_shuffle_epi32 (v, 0xff);
            }

            if (_mm_cvtsi128_si32 (carry) == 0)
                return false;

            const auto lowHalf = _mm_set1_epi32 (0xffff);
            const auto noPeak = _mm_set1_epi32 (0x7fff);
            const auto noChange = _mm_set1_epi32 (0x7ffe);
            const auto none = _mm_set1_epi32 (-1);
            carry = _mm_setzero_si128();

            for (int g = groups - 1; g >= 0; --g)
            {
                const auto* p = padded + g * lanes;
                const auto m = _mm_loadu_ps (p + 1);
                const auto right = _mm_loadu_ps (p + 2);
                const auto peak = peakLanes (p);
                const auto index = _mm_add_epi32 (_mm_set1_epi32 (g * lanes), laneIndex);
                const auto change = _mm_castps_si128 (_mm_cmpneq_ps (right, m));
                const auto rise = _mm_castps_si128 (_mm_cmpgt_ps (right, m));
                const auto key = _mm_sub_epi32 (_mm_add_epi32 (index, index), rise);

                auto v = _mm_or_si128 (_mm_slli_epi32 (_mm_and_si128 (change, _mm_sub_epi32 (noChange, key)), 16),
                                       _mm_and_si128 (peak, _mm_sub_epi32 (noPeak, index)));
                v = _mm_max_epi16 (v, _mm_srli_si128 (v, 4));
                v = _mm_max_epi16 (v, _mm_srli_si128 (v, 8));
                v = _mm_max_epi16 (v, carry);
                carry = _mm_shuffle_epi32 (v, 0x00);

                const auto above = _mm_sub_epi32 (noPeak, _mm_and_si128 (v, lowHalf));
                const auto nearestChange = _mm_sub_epi32 (noChange, _mm_srli_epi32 (v, 16));

                auto* ownerLanes = reinterpret_cast<__m128i*> (owner + g * lanes);
                const auto below = _mm_loadu_si128 (ownerLanes);
                const auto noBelow = _mm_cmpeq_epi32 (below, none);
                const auto hasAbove = _mm_xor_si128 (_mm_cmpeq_epi32 (above, noPeak), none);
                const auto risesNext = _mm_cmpeq_epi32 (_mm_and_si128 (nearestChange, one), one);
                const auto takeAbove = _mm_andnot_si128 (peak, _mm_or_si128 (noBelow, _mm_and_si128 (hasAbove, risesNext)));
                _mm_storeu_si128 (ownerLanes, select (takeAbove, above, below));
            }

            return true;
        }
    }
   #endif

    const VectorKernels* initialSet() noexcept
    {
        if (const auto* requested = std::getenv ("HOLLOWMERE_KERNELS"))
            if (const auto* set = VectorKernelSets::find (requested))
                return set;

        return &VectorKernelSets::best();
    }

    std::atomic<const VectorKernels*> activeSet { initialSet() };
}

namespace VectorKernelSets
{
    const VectorKernels scalar { ::scalar::polar, ::scalar::sinCos, ::scalar::atan2, ::scalar::log, ::scalar::exp,
                                 ::scalar::tanh, ::scalar::log10, ::scalar::sum, ::scalar::rotatePhases,
                                 ::scalar::partialOwners, ::scalar::turnWithOwners,
                                 ::scalar::triangular, ::scalar::smooth, ::scalar::blendPolar,
                                 ::scalar::rectangular, "scalar" };

   #if HOLLOWMERE_HAS_SSE2
    const VectorKernels sse2 { ::sse2::polar, ::sse2::sinCos, ::sse2::atan2, ::sse2::log, ::sse2::exp,
                               ::sse2::tanh, ::sse2::log10, ::sse2::sum, ::scalar::rotatePhases,
                               ::sse2::partialOwners, ::scalar::turnWithOwners,
                               ::sse2::triangular, ::sse2::smooth, ::sse2::blendPolar,
                               ::sse2::rectangular, "sse2" };
   #else
    const VectorKernels sse2 = scalar;
    const VectorKernels avx2 = scalar;
    const VectorKernels avx512 = scalar;
   #endif

    const VectorKernels& best() noexcept
    {
       #if HOLLOWMERE_HAS_SSE2
        __builtin_cpu_init();

        // SLEEF's AVX2 functions use fused multiply-adds as well.
        if (! __builtin_cpu_supports ("avx2") || ! __builtin_cpu_supports ("fma"))
            return sse2;

        if (__builtin_cpu_supports ("avx512f"))
            return avx512;

        return avx2;
       #else
        return scalar;
       #endif
    }

    const VectorKernels* find (const char* name) noexcept
    {
        // Narrowest first, so every set up to the CPU's widest is found. Without SSE2 the vector
        // sets are copies of the scalar one, made at start-up and so perhaps still unnamed when
        // the library's own start-up asks.
        const VectorKernels* const sets[] { &scalar, &sse2, &avx2, &avx512 };

        for (const auto* set : sets)
        {
            if (set->name != nullptr && std::strcmp (name, set->name) == 0)
                return set;

            if (set == &best())
                break;
        }

        return nullptr;
    }

    const VectorKernels& active() noexcept
    {
        return *activeSet.load (std::memory_order_relaxed);
    }

    void setActive (const VectorKernels& kernels) noexcept
    {
        activeSet.store (&kernels, std::memory_order_relaxed);
    }
}
