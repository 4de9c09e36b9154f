/*
 * Checks that each vector kernel set this CPU runs agrees with the scalar set. A set must be found
 * by name, match bit for bit on exact operations, stay within a few ULP on elementary functions
 * and round arctangents correctly. Run through the whole engine, it must stay within rounding of
 * the scalar output. vectorSets chooses which sets to test from best(), randomValues gives seeded
 * inputs, and ScopedKernels switches the active set only for the run under test. Each engine
 * scenario records 60 blocks at default settings before applying its parameters, then compares
 * every output sample and the three display curves.
 */
#include "support/ProcessorHarness.h"

#include "engine/VectorKernels.h"

#include <cmath>
#include <limits>
#include <random>

using hollowmere::test::Harness;
using hollowmere::test::Layout;
using hollowmere::test::noise;

namespace
{
    /** Makes one set active for a scope; the scalar set is the unit tests' default. */
    struct ScopedKernels
    {
        // Remembers the set active before and installs the given one. previous refers to that set
        // rather than copying it, and the destructor restores it when the scope ends, even when a
        // failed assertion returns early.
        explicit ScopedKernels (const VectorKernels& set) : previous (VectorKernelSets::active()) { VectorKernelSets::setActive (set); }
        ~ScopedKernels() { VectorKernelSets::setActive (previous); }
        const VectorKernels& previous;
    };

    // SSE2 is always tested. AVX2 is added whenever best() is not SSE2, and AVX-512 only when
    // best() is AVX-512. Example: where best() is AVX2, the list is SSE2 then AVX2.
    std::vector<const VectorKernels*> vectorSets()
    {
        std::vector<const VectorKernels*> sets { &VectorKernelSets::sse2 };

        if (&VectorKernelSets::best() != &VectorKernelSets::sse2)
            sets.push_back (&VectorKernelSets::avx2);

        if (&VectorKernelSets::best() == &VectorKernelSets::avx512)
            sets.push_back (&VectorKernelSets::avx512);

        return sets;
    }

    // A fixed seed gives the same values on every run; each value lies uniformly in [low, high).
    std::vector<float> randomValues (size_t n, float low, float high, unsigned seed)
    {
        std::mt19937 generator (seed);
        std::uniform_real_distribution<float> distribution (low, high);
        std::vector<float> values (n);

        for (auto& v : values)
            v = distribution (generator);

        return values;
    }

    struct Scenario
    {
        const char* name;
        std::vector<std::pair<const char*, float>> parameters;
        Layout layout = Layout::stereo;
        // The largest difference allowed for an output sample, with full scale as 1.
        float sampleBound = 1.0e-5f;    // of full scale
    };

    const std::vector<Scenario>& scenarios()
    {
        // Built once, on the first call. Entries that give no layout or bound run in stereo at
        // 1e-5; two entries raise the bound, to 2e-5 and 5e-5.
        static const std::vector<Scenario> all {
            { "defaults", {} },
            { "every stage at maximum", { { "haunt", 1.0f }, { "warp", 1.0f }, { "whisper", 1.0f }, { "drift", 1.0f } } },
            // The circular blend of two unrelated phases (live and frozen, or main and sidechain) is
            // ill-conditioned where they nearly oppose: the blended direction of such a bin follows
            // the one-ULP differences of the sets' sines, cosines and magnitudes, so a sample may move
            // by a few times the usual bound.
            { "frozen, scrubbing, sixteenth wobble", { { "seance", 0.5f }, { "release", 3.0f }, { "warp", 0.6f } }, Layout::stereo, 2.0e-5f },
            { "frozen, free saw down, whisper", { { "seance", 0.8f }, { "wobbleMode", 1.0f }, { "wobbleShape", 2.0f },
                                                  { "wobbleFreeMs", 90.0f }, { "whisper", 0.7f } } },
            { "every stage, frozen, stereo sidechain as source", { { "haunt", 1.0f }, { "warp", 1.0f }, { "whisper", 1.0f }, { "drift", 1.0f },
                                                                  { "seance", 0.5f }, { "release", 3.0f }, { "source", 1.0f } } },
            { "mono sidechain as source, half mix", { { "source", 1.0f }, { "dryWet", 0.5f }, { "drift", 0.4f } }, Layout::stereoMonoSidechain, 5.0e-5f },
            { "identity", { { "haunt", 0.0f } } },
        };
        return all;
    }
}

TEST (VectorKernels, FindsTheSetsThisCpuRunsByNameAndNoOther)
{
    EXPECT_EQ (VectorKernelSets::find ("scalar"), &VectorKernelSets::scalar);

    for (const auto* set : vectorSets())
        EXPECT_EQ (VectorKernelSets::find (set->name), set) << set->name;

    // The AVX-512 set exists, but when this CPU cannot run it, it must not be found by name.
    if (&VectorKernelSets::best() != &VectorKernelSets::avx512)
    {
        EXPECT_EQ (VectorKernelSets::find ("avx512"), nullptr);
    }

    // Names match exactly: a different case, a trailing space, an empty string or an unknown name
    // all give null.
    for (const auto* unknown : { "", "SSE2", "neon", "avx2 " })
        EXPECT_EQ (VectorKernelSets::find (unknown), nullptr) << '"' << unknown << '"';
}

TEST (VectorKernels, ExactOperationsMatchTheScalarSetBitForBit)
{
    // 1025 is one past a multiple of 16, 8 and 4, so no set's vector width covers it evenly.
    constexpr int n = 1025;
    const auto a = randomValues (n, 0.0f, 10.0f, 1);
    const auto b = randomValues (n, 0.0f, 10.0f, 2);
    // Twice n: the first and second halves of angles serve as the two phase arrays for blendPolar,
    // and bins holds n interleaved pairs for polar.
    const auto angles = randomValues (2 * n, -30.0f, 30.0f, 3);
    const auto bins = randomValues (2 * n, -100.0f, 100.0f, 4);
    const auto rise = randomValues (n, 0.4f, 0.9f, 5);
    const auto fall = randomValues (n, 0.2f, 0.6f, 6);
    const auto& scalar = VectorKernelSets::scalar;

    for (const auto* set : vectorSets())
    {
        SCOPED_TRACE (set->name);

        // Both copies start from the same state b, so any difference comes from smooth alone.
        auto expectedState = b, actualState = b;
        scalar.smooth (a.data(), expectedState.data(), rise.data(), fall.data(), n);
        set->smooth (a.data(), actualState.data(), rise.data(), fall.data(), n);
        EXPECT_EQ (actualState, expectedState) << "smooth";

        // Phases in [-pi, pi) turned by up to two turns either way, as the frozen rebuild does.
        auto expectedPhase = randomValues (n, -3.1415927f, 3.1415925f, 7), actualPhase = expectedPhase;
        const auto turns = randomValues (n, -12.566371f, 12.566371f, 8);
        scalar.rotatePhases (expectedPhase.data(), turns.data(), n);
        set->rotatePhases (actualPhase.data(), turns.data(), n);
        EXPECT_EQ (actualPhase, expectedPhase) << "rotatePhases";

        // Partials of spectra with ties and silent stretches (whole numbers 0 to 3) and of smooth ones.
        for (const auto high : { 3.0f, 1000.0f })
        {
            auto magnitude = randomValues (n, 0.0f, high, 9);

            for (auto& m : magnitude)
                m = high == 3.0f ? std::floor (m + 0.5f) : m;

            // Sixteen spare slots past n for the sets to write into; the resize drops them, so
            // only the n owners are compared.
            std::vector<int> expectedOwner (n + 16), actualOwner (n + 16);
            std::vector<float> padded (n + 16);
            // A true result means a peak was found; the silence below must give false.
            ASSERT_TRUE (scalar.partialOwners (magnitude.data(), expectedOwner.data(), padded.data(), n));
            ASSERT_TRUE (set->partialOwners (magnitude.data(), actualOwner.data(), padded.data(), n));
            expectedOwner.resize (n), actualOwner.resize (n);
            EXPECT_EQ (actualOwner, expectedOwner) << "partialOwners up to " << high;

            auto expectedTurned = expectedPhase, actualTurned = expectedPhase;
            scalar.turnWithOwners (expectedTurned.data(), turns.data(), a.data(), b.data(), expectedOwner.data(), n);
            // Both sets get the scalar owners, so turnWithOwners is judged on identical input even
            // if partialOwners had differed.
            set->turnWithOwners (actualTurned.data(), turns.data(), a.data(), b.data(), expectedOwner.data(), n);
            EXPECT_EQ (actualTurned, expectedTurned) << "turnWithOwners";
        }

        std::vector<int> owner (n + 16);
        std::vector<float> padded (n + 16), silence (n, 0.0f);
        EXPECT_FALSE (set->partialOwners (silence.data(), owner.data(), padded.data(), n)) << "silence has no peak";

        std::vector<float> expectedBins (2 * n), actualBins (2 * n);
        // Both sets get the same magnitudes, phase pairs, weights and a blend of 0.37, and each
        // writes n interleaved pairs.
        scalar.blendPolar (a.data(), angles.data(), angles.data() + n, b.data(), rise.data(), 0.37f, expectedBins.data(), n);
        set->blendPolar (a.data(), angles.data(), angles.data() + n, b.data(), rise.data(), 0.37f, actualBins.data(), n);
        EXPECT_EQ (actualBins, expectedBins) << "blendPolar";

        scalar.rectangular (a.data(), angles.data(), b.data(), expectedBins.data(), n);
        set->rectangular (a.data(), angles.data(), b.data(), actualBins.data(), n);
        EXPECT_EQ (actualBins, expectedBins) << "rectangular";

        std::vector<float> expectedMag (n), actualMag (n), expectedArg (n), actualArg (n);
        scalar.polar (bins.data(), expectedMag.data(), expectedArg.data(), n);
        set->polar (bins.data(), actualMag.data(), actualArg.data(), n);
        // Magnitudes must match exactly, while phases may differ by up to 1e-6.
        EXPECT_EQ (actualMag, expectedMag) << "polar magnitudes";

        for (int i = 0; i < n; ++i)
            ASSERT_NEAR (actualArg[(size_t) i], expectedArg[(size_t) i], 1.0e-6f) << "polar phase " << i;
    }
}

TEST (VectorKernels, ElementaryFunctionsStayWithinAFewUlp)
{
    constexpr int n = 1000;
    // Strictly positive, from 1e-5 to 1e4, so log and log10 are defined and give both negative and
    // positive results.
    const auto x = randomValues (n, 1.0e-5f, 1.0e4f, 7);
    const auto y = randomValues (n, -50.0f, 50.0f, 8);
    const auto z = randomValues (n, -20.0f, 20.0f, 9);

    // Relative error bound of 4 ULP in single precision.
    const auto near = [] (float actual, float expected, float scale) { return std::abs (actual - expected) <= 4.0f * 1.1920929e-7f * scale; };

    for (const auto* set : vectorSets())
    {
        SCOPED_TRACE (set->name);
        std::vector<float> out (n), out2 (n);

        set->log (x.data(), out.data(), n);
        // The bound scales with |log x| but never drops below 1, so results near zero get an
        // absolute bound. Example: x = 1e4 gives log ≈ 9.21 and a bound of about 4 * 1.19e-7 *
        // 9.21 ≈ 4.4e-6.
        for (int i = 0; i < n; ++i) ASSERT_TRUE (near (out[(size_t) i], std::log (x[(size_t) i]), juce::jmax (1.0f, std::abs (std::log (x[(size_t) i]))))) << "log " << x[(size_t) i];

        set->log10 (x.data(), out.data(), n);
        for (int i = 0; i < n; ++i) ASSERT_TRUE (near (out[(size_t) i], std::log10 (x[(size_t) i]), juce::jmax (1.0f, std::abs (std::log10 (x[(size_t) i]))))) << "log10 " << x[(size_t) i];

        set->exp (z.data(), out.data(), n);
        // exp is held to a relative bound, with its own value as the scale. tanh, sin and cos
        // below use an absolute bound, and atan2 uses one scaled by pi.
        for (int i = 0; i < n; ++i) ASSERT_TRUE (near (out[(size_t) i], std::exp (z[(size_t) i]), std::exp (z[(size_t) i]))) << "exp " << z[(size_t) i];

        set->tanh (z.data(), out.data(), n);
        for (int i = 0; i < n; ++i) ASSERT_TRUE (near (out[(size_t) i], std::tanh (z[(size_t) i]), 1.0f)) << "tanh " << z[(size_t) i];

        set->sinCos (y.data(), out.data(), out2.data(), n);
        for (int i = 0; i < n; ++i)
        {
            ASSERT_TRUE (near (out[(size_t) i], std::sin (y[(size_t) i]), 1.0f)) << "sin " << y[(size_t) i];
            ASSERT_TRUE (near (out2[(size_t) i], std::cos (y[(size_t) i]), 1.0f)) << "cos " << y[(size_t) i];
        }

        set->atan2 (y.data(), z.data(), out.data(), n);
        for (int i = 0; i < n; ++i) ASSERT_TRUE (near (out[(size_t) i], std::atan2 (y[(size_t) i], z[(size_t) i]), 3.1415927f)) << "atan2";

        // Sums of up to 49 positive terms, each at least 1/625 of the total: a wrong or missing tap
        // shows far above the 16 ULP the two orders of adding may differ by.
        const auto positive = randomValues (n, 0.5f, 2.0f, 11);

        for (int radius = 1; radius <= 24; ++radius)
        {
            std::vector<float> padded (n + 48, 0.0f), scratch (3 * (n + 48)), expected (n), actual (n);
            // The data sits 24 zeros in from each end of padded, so the widest radius, 24, reads
            // zeros past both edges; scratch gets three times the padded length.
            std::copy (positive.begin(), positive.end(), padded.begin() + 24);
            VectorKernelSets::scalar.triangular (padded.data() + 24, radius, expected.data(), n, scratch.data());
            // The vector set computes n - 3 outputs against the scalar set's n, and only those n -
            // 3 are compared.
            set->triangular (padded.data() + 24, radius, actual.data(), n - 3, scratch.data());

            for (int i = 0; i < n - 3; ++i)
                ASSERT_NEAR (actual[(size_t) i], expected[(size_t) i], 16.0f * 1.1920929e-7f * expected[(size_t) i])
                    << "triangular, radius " << radius << ", bin " << i;
        }

        // The two totals must agree to within a relative 1e-5.
        EXPECT_NEAR (set->sum (x.data(), n), VectorKernelSets::scalar.sum (x.data(), n), 1.0e-5f * VectorKernelSets::scalar.sum (x.data(), n));
    }
}

TEST (VectorKernels, ArcTangentsAreCorrectlyRounded)
{
    // Every set, so a frozen sound's phases, which add up recorded phase steps, agree across sets.
    auto sets = vectorSets();
    // The scalar set is checked too, first, since every set must meet the same rounding.
    sets.insert (sets.begin(), &VectorKernelSets::scalar);

    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    // Signed zeros, infinities, NaN on either side, values near the float maximum and subnormals
    // (1e-40) are paired to reach atan2's special cases.
    std::vector<float> y { 0.0f, -0.0f, 0.0f, -0.0f, 1.0f, -1.0f, 0.0f, -0.0f, 1.0f, -1.0f, 3.0e38f, 1.0e-40f, 1.0f, -1.0e-40f,
                           inf, -inf, inf, 1.0f, 2.0f, nan, 1.0f, 0.41421356f, 1.0f };
    std::vector<float> x { 0.0f, 0.0f, -0.0f, -0.0f, 0.0f, 0.0f, -1.0f, -1.0f, 1.0f, -1.0f, 3.0e38f, 1.0f, 1.0e-40f, -1.0e-40f,
                           inf, -inf, 1.0f, -inf, inf, 1.0f, nan, 1.0f, 0.41421356f };

    // Octants in equal measure, and magnitudes from the quietest to the loudest bins.
    std::mt19937 generator (12);
    // Angles span slightly more than -pi to pi, covering every octant; radii run from 1e-12 to
    // 1e6, spread evenly over the decades.
    std::uniform_real_distribution<float> angle (-3.2f, 3.2f), decades (-12.0f, 6.0f);

    // Random pairs fill the list up to 100000 after the fixed cases.
    while (y.size() < 100000)
    {
        const auto a = angle (generator), r = std::pow (10.0f, decades (generator));
        y.push_back (r * std::sin (a));
        x.push_back (r * std::cos (a));
    }

    const auto n = (int) y.size();
    std::vector<float> bins (2 * (size_t) n);

    // Each bin is stored as x then y, so polar sees (x, y) where atan2 takes y, x.
    for (size_t i = 0; i < (size_t) n; ++i)
        bins[2 * i] = x[i], bins[2 * i + 1] = y[i];

    for (const auto* set : sets)
    {
        SCOPED_TRACE (set->name);
        std::vector<float> angles ((size_t) n), magnitudes ((size_t) n), phases ((size_t) n);
        set->atan2 (y.data(), x.data(), angles.data(), n);
        set->polar (bins.data(), magnitudes.data(), phases.data(), n);

        for (size_t i = 0; i < (size_t) n; ++i)
        {
            // The double-precision atan2 serves as the reference; rounding it to float gives the
            // correctly rounded result.
            const auto exact = std::atan2 ((double) y[i], (double) x[i]);
            const auto expected = (float) exact;

            if (std::isnan (exact))
            {
                EXPECT_TRUE (std::isnan (angles[i])) << "atan2 (" << y[i] << ", " << x[i] << ")";
                continue;
            }

            // Half an ULP of the rounded result, and the polynomial's 1e-11 of slack.
            const auto halfUlp = 0.5 * ((double) std::nextafter (std::abs (expected), inf) - (double) std::abs (expected));
            ASSERT_LE (std::abs ((double) angles[i] - exact), halfUlp + 1.0e-11 * std::abs (exact))
                << "atan2 (" << y[i] << ", " << x[i] << ") = " << angles[i] << ", correctly rounded " << expected;
            // The sign must match too, so for example atan2(-0, 0) must stay -0.
            ASSERT_EQ (std::signbit (angles[i]), std::signbit (expected)) << "atan2 (" << y[i] << ", " << x[i] << ")";

            // For finite inputs, polar's phase must equal atan2's bit for bit; pairs with an
            // infinity are left out.
            if (std::isfinite (x[i]) && std::isfinite (y[i]))
                ASSERT_EQ (phases[i], angles[i]) << "polar phase of (" << x[i] << ", " << y[i] << ")";
        }
    }
}

TEST (VectorKernels, EngineStaysWithinRoundingOfThePlainFormulas)
{
    // Output samples within 1e-5 of full scale (unless the scenario says otherwise), display curves
    // within 1e-5 of their 0-to-1 range.
    constexpr float bound = 1.0e-5f;
    const auto mainSignal = [] (int c, juce::int64 t)
    {
        // The noise's fourth argument alternates between 0.2 and 0.5 every 3000 samples, and the
        // sine is offset by channel so the channels differ.
        return noise (21, c, t, 0.2f + 0.3f * (float) ((t / 3000) % 2)) + 0.4f * std::sin (0.031f * (float) t + (float) c);
    };
    const auto sidechainSignal = [] (int c, juce::int64 t) { return noise (22, c, t, 0.3f) + 0.3f * std::sin (0.0071f * (float) t); };

    for (const auto* set : vectorSets())
    {
        for (const auto& scenario : scenarios())
        {
            SCOPED_TRACE (std::string (set->name) + ": " + scenario.name);
            // Two harnesses on the same layout receive the same signals and parameters. plain runs
            // under the set active outside the loop body, and vector runs under the set being
            // tested.
            Harness plain (scenario.layout), vector (scenario.layout);

            // Record first, then apply the scenario (freezing needs a history).
            for (int block = 0; block < 140; ++block)
            {
                // Parameters change at block 60, after 60 * 512 = 30720 samples have been
                // recorded, and both harnesses get them together.
                if (block == 60)
                    for (const auto& [id, value] : scenario.parameters)
                        plain.set (id, value), vector.set (id, value);

                const auto expected = plain.run (512, mainSignal, sidechainSignal);
                // Constructed after plain has run and destroyed at the end of each block, so only
                // vector.run sees the set under test.
                const ScopedKernels kernels (*set);
                const auto actual = vector.run (512, mainSignal, sidechainSignal);

                // Every sample of every output channel is compared, in all 140 blocks.
                for (int c = 0; c < plain.outputChannels(); ++c)
                    for (int i = 0; i < 512; ++i)
                        ASSERT_NEAR (actual.getSample (c, i), expected.getSample (c, i), scenario.sampleBound) << "block " << block << ", channel " << c << ", sample " << i;
            }

            // The display feeds as they stand after the last block, compared point by point with
            // the fixed bound.
            const auto& a = plain.processor.feeds;
            const auto& b = vector.processor.feeds;

            for (size_t p = 0; p < 64; ++p)
            {
                EXPECT_NEAR (b.liveSpectrum[p].load(), a.liveSpectrum[p].load(), bound) << "live curve point " << p;
                EXPECT_NEAR (b.nimbreSpectrum[p].load(), a.nimbreSpectrum[p].load(), bound) << "nimbre curve point " << p;
                EXPECT_NEAR (b.outputSpectrum[p].load(), a.outputSpectrum[p].load(), bound) << "output curve point " << p;
            }
        }
    }
}
