/*
 * Checks the spectral stage against a reference model and against closed-form expectations. A
 * parameterised suite feeds a Harness and a reference::Model the same main and sidechain signals,
 * segment by segment with new parameters and block sizes. It requires identical output samples,
 * identical per-channel spectral state and identical display curves. Other suites pin behaviour
 * near the thresholds: low settings that pass the input almost unchanged, rise and fall smoothing
 * weights, haunt at one on live, held and silent spectra, and the whisper and drift kernel radii.
 */
#include "support/ProcessorHarness.h"
#include "support/ReferenceModel.h"

#include <cmath>

using hollowmere::test::Harness;
using hollowmere::test::Layout;
using hollowmere::test::noise;
namespace reference = hollowmere::reference;

namespace
{
    // Reported latency in samples: output sample t carries input sample t - 2047.
    constexpr int latency = 2047;

    /** Noise whose level changes every few frames (so bins rise and fall), plus a steady tone. */
    float mainSignal (int c, juce::int64 t)
    {
        // The level steps through 0.1, 0.3 and 0.5, changing every 1700 samples and then
        // repeating.
        const auto level = 0.1f + 0.4f * (float) ((t / 1700) % 3) / 2.0f;
        // t % 100000 keeps the argument passed to sin bounded on long runs. Both sides call the
        // same function, so the wrap does not affect the comparison.
        return noise (11, c, t, level) + 0.2f * std::sin (0.0625f * (float) (t % 100000) + (float) c);
    }

    float sidechainSignal (int c, juce::int64 t)
    {
        // Level alternates between 0.05 and 0.15 every 2900 samples. The first argument to noise
        // differs from the main signal's.
        return noise (12, c, t, 0.05f + 0.1f * (float) ((t / 2900) % 2));
    }

    /** Sets the spectral parameters as a host does and returns them as the audio thread reads them. */
    reference::Params apply (Harness& h, const reference::Params& p)
    {
        h.set ("haunt", p.haunt);
        h.set ("drift", p.drift);
        h.set ("warp", p.warp);
        h.set ("whisper", p.whisper);
        h.set ("source", p.source);
        h.set ("seance", p.seance);
        h.set ("release", p.release);
        h.set ("wobbleShape", p.wobbleShape);
        h.set ("wobbleMode", p.wobbleMode);
        h.set ("wobbleFreeMs", p.wobbleFreeMs);
        // Tempo comes from the harness's play head, not from a parameter.
        h.playHead.bpm = (double) p.bpm;

        // The values read back replace the requested ones, so the model works on the same stored
        // values the audio thread reads. For example, 0.2 reads back as 0.19999999.
        reference::Params read = p;
        read.haunt = h.value ("haunt");
        read.drift = h.value ("drift");
        read.warp = h.value ("warp");
        read.whisper = h.value ("whisper");
        read.source = h.value ("source");
        read.seance = h.value ("seance");
        read.release = h.value ("release");
        read.wobbleShape = h.value ("wobbleShape");
        read.wobbleMode = h.value ("wobbleMode");
        read.wobbleFreeMs = h.value ("wobbleFreeMs");
        return read;
    }

    // Fields not passed here keep their reference::Params defaults.
    reference::Params params (float haunt, float drift, float warp, float whisper, float seance = 0.0f)
    {
        reference::Params p;
        p.haunt = haunt;
        p.drift = drift;
        p.warp = warp;
        p.whisper = whisper;
        p.seance = seance;
        return p;
    }

    // Mode and shape are passed as plain floats, the same way apply sets them.
    reference::Params withWobble (reference::Params p, float mode, float release, float shape, float freeMs = 250.0f)
    {
        p.wobbleMode = mode;
        p.release = release;
        p.wobbleShape = shape;
        p.wobbleFreeMs = freeMs;
        return p;
    }

    // Source 1 selects the sidechain as the source.
    reference::Params fromSidechain (reference::Params p)
    {
        p.source = 1.0f;
        return p;
    }

    reference::Params atTempo (reference::Params p, float bpm)
    {
        p.bpm = bpm;
        return p;
    }

    // One stretch of samples run at one block size with one parameter set. Segments run back to
    // back on the same harness and model, so their state carries over.
    struct Segment
    {
        int samples;
        int blockSize;
        reference::Params params;
    };

    struct ReferenceCase
    {
        const char* name;
        Layout layout;
        std::vector<Segment> segments;
    };

    // Every field is compared with EXPECT_EQ, which means exact float equality, down to each
    // history row.
    void expectSameChannel (const ChannelSpectral& actual, const reference::Channel& expected, int c)
    {
        EXPECT_EQ (actual.historyCount, expected.count) << "channel " << c;
        EXPECT_EQ (actual.historyWritePos, expected.writePos) << "channel " << c;
        EXPECT_EQ (actual.hasNimbre, expected.hasNimbre) << "channel " << c;
        EXPECT_EQ (actual.scrubPosValid, expected.scrubValid) << "channel " << c;
        EXPECT_EQ (actual.scrubPos, expected.scrubPos) << "channel " << c;
        EXPECT_EQ (actual.wobblePhase, expected.wobblePhase) << "channel " << c;
        EXPECT_EQ (actual.wobbleOffset, expected.wobbleOffset) << "channel " << c;
        EXPECT_EQ (actual.liveMag, expected.liveMag) << "channel " << c;
        EXPECT_EQ (actual.nimbreMag, expected.nimbreMag) << "channel " << c;
        EXPECT_EQ (actual.nimbrePhase, expected.nimbrePhase) << "channel " << c;
        EXPECT_EQ (actual.smoothedMag, expected.smoothedMag) << "channel " << c;
        EXPECT_EQ (actual.shapedMag, expected.shapedMag) << "channel " << c;
        // Rows are fetched one at a time through copyRow, over the model's row count.
        for (size_t row = 0; row < expected.historyMag.size(); ++row)
            EXPECT_EQ (actual.historyMag.copyRow (row), expected.historyMag[row]) << "channel " << c << ", row " << row;
    }

    // The 64 display points are atomics and are loaded one by one.
    void expectSameCurve (const DisplayFeeds::Curve& actual, const std::array<float, 64>& expected, const char* name)
    {
        for (size_t q = 0; q < 64; ++q)
            EXPECT_EQ (actual[q].load(), expected[q]) << name << " point " << q;
    }
}

//==============================================================================
class MatchesReference : public testing::TestWithParam<ReferenceCase> {};

TEST_P (MatchesReference, SampleBySampleAndBinByBin)
{
    const auto& param = GetParam();
    Harness h (param.layout);
    const auto numMain = h.mainChannels();
    const auto numSidechain = h.sidechainChannels();
    // The model is built for the main channel count; the sidechain count is passed with each
    // block.
    reference::Model model (numMain);

    for (const auto& segment : param.segments)
    {
        // Parameters are applied once, before the first block of each segment.
        const auto p = apply (h, segment.params);

        for (int done = 0; done < segment.samples; done += segment.blockSize)
        {
            const auto n = juce::jmin (segment.blockSize, segment.samples - done);
            // start is the harness's running sample count, so both signals continue seamlessly
            // across segments.
            const auto start = h.samplesProcessed;

            // Holds the main channels first, then the sidechain. The model overwrites the main
            // channels in place and only reads the sidechain ones.
            juce::AudioBuffer<float> expected (numMain + numSidechain, n);

            for (int c = 0; c < numMain; ++c)
                for (int i = 0; i < n; ++i)
                    expected.setSample (c, i, mainSignal (c, start + i));

            for (int c = 0; c < numSidechain; ++c)
                for (int i = 0; i < n; ++i)
                    expected.setSample (numMain + c, i, sidechainSignal (c, start + i));

            model.process (expected.getArrayOfWritePointers(), expected.getArrayOfReadPointers() + numMain,
                           numSidechain, n, p);

            // The harness builds the same two signals from the same start sample.
            const auto actual = h.run (n, mainSignal, sidechainSignal);

            // Every main-channel sample must match exactly.
            for (int c = 0; c < numMain; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (actual.getSample (c, i), expected.getSample (c, i))
                        << "channel " << c << ", sample " << start + i;
        }
    }

    // Once all segments have run, the hidden state and display curves must match as well as the
    // audio.
    for (int c = 0; c < numMain; ++c)
        expectSameChannel (h.channel (c), model.channels[(size_t) c], c);

    expectSameCurve (h.processor.feeds.liveSpectrum, model.liveCurve, "live");
    expectSameCurve (h.processor.feeds.nimbreSpectrum, model.nimbreCurve, "nimbre");
    expectSameCurve (h.processor.feeds.outputSpectrum, model.outputCurve, "output");
}

// The segments change seance (the fifth params argument), the wobble settings, the source and the
// tempo mid-run. They use blocks of 64, 300, 333, 512, 700 and 1024 samples. The three mono drift
// cases use 0.3, 0.5 and 0.2, which give radii 2, 6 and 1 per the table below.
INSTANTIATE_TEST_SUITE_P (Scenarios, MatchesReference, testing::Values (
    ReferenceCase { "Defaults", Layout::stereo, {
        { 30 * 512, 512, params (0.5f, 0.0f, 0.0f, 0.0f) },
        { 20 * 512, 300, params (0.5f, 0.0f, 0.0f, 0.0f, 0.4f) } } },
    ReferenceCase { "EveryStageAtMaximum", Layout::stereo, {
        { 25 * 512, 1024, params (1.0f, 1.0f, 1.0f, 1.0f) },
        { 40 * 512, 1024, withWobble (params (1.0f, 1.0f, 1.0f, 1.0f, 0.7f), 0.0f, 3.0f, 0.0f) } } },
    ReferenceCase { "FrozenScrubbingWithWobble", Layout::stereo, {
        { 60 * 512, 512, params (0.7f, 0.5f, 0.3f, 0.4f) },
        { 50 * 512, 700, withWobble (params (0.7f, 0.5f, 0.3f, 0.4f, 0.6f), 0.0f, 3.0f, 0.0f) },
        { 20 * 512, 64, withWobble (params (0.35f, 0.5f, 0.3f, 0.4f, 0.9f), 1.0f, 3.0f, 2.0f, 120.0f) },
        { 20 * 512, 512, atTempo (withWobble (params (0.7f, 0.2f, 0.6f, 0.1f, 0.3f), 0.0f, 5.0f, 1.0f), 60.0f) },
        { 10 * 512, 512, params (0.7f, 0.5f, 0.3f, 0.4f) } } },
    ReferenceCase { "SidechainAsSource", Layout::stereo, {
        { 40 * 512, 512, fromSidechain (params (0.4f, 0.3f, 0.2f, 0.6f)) },
        { 30 * 512, 333, fromSidechain (withWobble (params (0.4f, 0.3f, 0.2f, 0.6f, 0.8f), 0.0f, 4.0f, 1.0f)) },
        { 10 * 512, 512, fromSidechain (params (0.9f, 0.0f, 0.0f, 0.0f)) } } },
    ReferenceCase { "MonoSidechainFeedsBothChannels", Layout::stereoMonoSidechain, {
        { 20 * 512, 512, fromSidechain (params (0.6f, 0.1f, 0.5f, 0.0f)) } } },
    ReferenceCase { "HeldSpectrumSmearsTowardTheLive", Layout::stereo, {
        { 512, 512, params (1.0f, 0.6f, 0.0f, 0.0f) },
        { 30 * 512, 512, params (1.0f, 0.6f, 0.0f, 0.0f, 0.5f) } } },
    ReferenceCase { "DriftRadiusTwo", Layout::mono, {
        { 12 * 512, 512, params (0.0f, 0.3f, 0.0f, 0.0f) } } },
    ReferenceCase { "DriftRadiusSix", Layout::mono, {
        { 12 * 512, 512, params (0.0f, 0.5f, 0.0f, 0.0f) } } },
    ReferenceCase { "DriftRadiusOneBelowTwo", Layout::mono, {
        { 12 * 512, 512, params (0.0f, 0.2f, 0.0f, 0.0f) } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (MatchesReference, KernelRadiiFollowTheControls)
{
    // The knobs step by the single-precision 0.01, so 0.2 reads 0.19999999 and 20 times it
    // truncates to 3, and 0.3 reads 0.29999998: radius 9, like 0.25.
    struct Radius { float value; int whisper; int drift; };
    // Whisper radius grows from 4 at 0.02 to 24 at 1. Drift radius stays 1 up to 0.25, then
    // reaches 2, 6, 13 and 24.
    const Radius table[] = { { 0.02f, 4, 1 }, { 0.2f, 7, 1 }, { 0.25f, 9, 1 }, { 0.3f, 9, 2 },
                             { 0.5f, 14, 6 }, { 0.74f, 18, 13 }, { 1.0f, 24, 24 } };
    Harness h;

    for (const auto& row : table)
    {
        // Each value goes through the parameter and is read back, so the stored value, not the
        // literal, decides the radius.
        h.set ("whisper", row.value);
        h.set ("drift", row.value);
        EXPECT_EQ (reference::whisperRadius (h.value ("whisper")), row.whisper) << row.value;
        EXPECT_EQ (reference::driftRadius (h.value ("drift")), row.drift) << row.value;
    }
}

//==============================================================================
struct IdentityCase
{
    float haunt, warp, whisper, drift, seance;
};

class Identity : public testing::TestWithParam<IdentityCase> {};

TEST_P (Identity, StagesAtOrUnderTheirThresholdsPassTheInputDelayed)
{
    const auto& param = GetParam();
    Harness h;
    h.set ("haunt", param.haunt);
    h.set ("warp", param.warp);
    h.set ("whisper", param.whisper);
    h.set ("drift", param.drift);
    h.set ("seance", param.seance);

    // Twelve 512-sample blocks; only samples from 2047 on are checked, since earlier ones carry no
    // input yet.
    const auto out = h.run (12 * 512, mainSignal);

    // The window overlap sums to between 0.99995 and 1; the polar round trip adds float rounding.
    for (int c = 0; c < 2; ++c)
        for (int t = latency; t < out.getNumSamples(); ++t)
        {
            const auto x = mainSignal (c, t - latency);
            // The tolerance scales with the sample: 5e-5 relative plus 2e-6 absolute.
            ASSERT_NEAR (out.getSample (c, t), x, 5.0e-5f * std::abs (x) + 2.0e-6f) << "channel " << c << ", sample " << t;
        }
}

// The all-zero case, then whisper, drift and seance at their smallest step of 0.01, all together
// and each alone. Haunt and warp stay at 0.
INSTANTIATE_TEST_SUITE_P (Thresholds, Identity, testing::Values (
    IdentityCase { 0.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    IdentityCase { 0.0f, 0.0f, 0.01f, 0.01f, 0.01f },
    IdentityCase { 0.0f, 0.0f, 0.01f, 0.0f, 0.0f },
    IdentityCase { 0.0f, 0.0f, 0.0f, 0.01f, 0.0f },
    IdentityCase { 0.0f, 0.0f, 0.0f, 0.0f, 0.01f }));

//==============================================================================
struct SmoothingCase
{
    const char* name;
    bool frozen;
    bool rising;
    float weights[3];    // bins 0, 512, 1024
};

class Smoothing : public testing::TestWithParam<SmoothingCase> {};

TEST_P (Smoothing, RiseAndFallWeightsDependOnBinAndFreeze)
{
    const auto& param = GetParam();
    Harness h;

    // Warp alone: the target is the live magnitude itself, so only the smoothing acts.
    h.set ("haunt", 0.0f);
    // Warp 1 with haunt 0 is the setting whose smoothing weights are checked below.
    h.set ("warp", 1.0f);

    // Noise at level 0.5 supplies the loud frames; silence supplies the quiet ones.
    const auto loud = [] (int c, juce::int64 t) { return noise (21, c, t, 0.5f); };
    const auto silence = [] (int, juce::int64) { return 0.0f; };

    // Rising: from a silent state (0) into sound. Falling: from sound into a fully silent frame.
    h.runFrames (8, param.rising ? silence : loud);

    // Freezing with seance 0.5 happens before the frame whose weights are checked.
    if (param.frozen)
        h.set ("seance", 0.5f);

    // Three more silent frames make the live magnitude exactly 0, while the smoothed value from
    // the loud frames is still above 0.
    if (! param.rising)
        h.runFrames (3, silence);

    // This copy is taken before the checked frame, since smoothedMag is updated in place.
    const auto previous = h.channel (0).smoothedMag;
    h.runFrames (1, param.rising ? loud : silence);

    const auto& ch = h.channel (0);
    const size_t bins[] = { 0, 512, 1024 };

    for (int k = 0; k < 3; ++k)
    {
        const auto b = bins[k];
        const auto a = ch.liveMag[b];
        const auto p = previous[b];
        // Guards the premise. A rise needs a previous value of 0 and a live value above 0; a fall
        // needs the reverse. Otherwise the weight check below would prove nothing.
        ASSERT_EQ (param.rising ? (p == 0.0f && a > 0.0f) : (a == 0.0f && p > 0.0f), true) << "bin " << b;

        const auto f = param.weights[k];
        // smoothed = f·live + (1 - f)·previous. For example, a rise at bin 0 to a live value of
        // 1.0 gives 0.85.
        EXPECT_NEAR (ch.smoothedMag[b], f * a + (1.0f - f) * p, 1.0e-6f * juce::jmax (a, p)) << "bin " << b;
        // With warp alone, shaping adds nothing after the smoothing, so the shaped and smoothed
        // values are equal.
        EXPECT_EQ (ch.shapedMag[b], ch.smoothedMag[b]);
    }
}

// At each bin the rise weight exceeds the fall weight by 0.30, and freezing multiplies every
// weight by 0.8 (0.85 becomes 0.68).
INSTANTIATE_TEST_SUITE_P (Weights, Smoothing, testing::Values (
    SmoothingCase { "Rising", false, true, { 0.85f, 0.80f, 0.65f } },
    SmoothingCase { "Falling", false, false, { 0.55f, 0.50f, 0.35f } },
    SmoothingCase { "FrozenRising", true, true, { 0.68f, 0.64f, 0.52f } },
    SmoothingCase { "FrozenFalling", true, false, { 0.44f, 0.40f, 0.28f } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Smoothing, StateStandsStillWhileShapingIsOff)
{
    Harness h;
    h.set ("haunt", 1.0f);
    h.runFrames (6, [] (int c, juce::int64 t) { return noise (22, c, t, 0.5f); });
    // Smoothed state recorded while haunt is 1.
    const auto held = h.channel (0).smoothedMag;

    h.set ("haunt", 0.0f);
    h.runFrames (6, [] (int c, juce::int64 t) { return noise (23, c, t, 0.1f); });
    // Six frames of different, quieter noise at haunt 0 must leave the smoothed state untouched.
    EXPECT_EQ (h.channel (0).smoothedMag, held);
    // With shaping off, the shaped magnitude is the live one.
    EXPECT_EQ (h.channel (0).shapedMag, h.channel (0).liveMag);
}

//==============================================================================
TEST (Haunt, AtOneWhileRecordingFollowsTheLiveSpectrum)
{
    Harness h;
    h.set ("haunt", 1.0f);

    // A tone on bin 64 at half scale.
    const auto tone = [] (int c, juce::int64 t)
    {
        // 64 cycles per 2048 samples falls exactly on bin 64 of the 1025-bin spectrum. The channel
        // index shifts the phase by one sample.
        return 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 64.0 * (double) (t + c) / 2048.0);
    };

    const auto out = h.run (40 * 512, tone);
    const auto& ch = h.channel (0);

    // While recording, the shaped magnitude must track the live one within 2e-5 relative plus
    // 1e-5.
    for (size_t b = 0; b < 1025; ++b)
        EXPECT_NEAR (ch.shapedMag[b], ch.liveMag[b], 2.0e-5f * ch.liveMag[b] + 1.0e-5f) << "bin " << b;

    // From block 30 on, the output must be the tone delayed by 2047 samples.
    for (int t = 30 * 512; t < out.getNumSamples(); ++t)
        ASSERT_NEAR (out.getSample (0, t), tone (0, t - latency), 5.0e-5f) << "sample " << t;
}

TEST (Haunt, AtOneOnAHeldSpectrumSoundsTheHeldSpectrumOverSilence)
{
    Harness h;
    h.set ("haunt", 1.0f);
    // One frame of noise is recorded, then seance 0.5 holds it.
    h.runFrames (1, [] (int c, juce::int64 t) { return noise (24, c, t, 0.5f); });
    h.set ("seance", 0.5f);

    const auto silence = [] (int, juce::int64) { return 0.0f; };
    // Sixty silent frames leave nothing live, so only the held spectrum can sound.
    h.runFrames (60, silence);
    const auto out = h.run (4 * 512, silence);
    const auto& ch = h.channel (0);

    for (size_t b = 0; b < 1025; ++b)
    {
        // Only bins with a held magnitude above 1e-3 are checked, because a relative tolerance
        // means little near zero.
        if (ch.nimbreMag[b] > 1.0e-3f)
        {
            EXPECT_NEAR (ch.shapedMag[b], ch.nimbreMag[b], 2.0e-5f * ch.nimbreMag[b]) << "bin " << b;
        }
    }

    // The held frame turns a quarter of the way round every hop, so its sound repeats every
    // four blocks.
    EXPECT_GT (out.getRMSLevel (0, 0, out.getNumSamples()), 0.01f);
}

TEST (Haunt, AtOneOnASilentHistoryFallsToTheFloor)
{
    Harness h;
    h.set ("haunt", 1.0f);
    // Ten silent frames fill the history with silence before the freeze.
    h.runFrames (10, [] (int, juce::int64) { return 0.0f; });
    h.set ("seance", 0.5f);

    // Differenced noise: loud in every bin but DC, which stays live while frozen.
    const auto loud = [] (int c, juce::int64 t) { return noise (25, c, t, 0.5f) - noise (25, c, t - 1, 0.5f); };
    // Twenty loud frames while frozen: the live sound must not reach the shaped spectrum.
    h.runFrames (20, loud);
    const auto out = h.run (4 * 512, loud);

    // Every bin must sit at the 1e-5 floor.
    for (size_t b = 0; b < 1025; ++b)
        EXPECT_NEAR (h.channel (0).shapedMag[b], 1.0e-5f, 1.0e-7f) << "bin " << b;

    // The output peak stays below 1e-4, even though the input is loud.
    EXPECT_LT (out.getMagnitude (0, 0, out.getNumSamples()), 1.0e-4f);
}

//==============================================================================
namespace
{
    /** An impulse at sample 0 only: every frame that holds it has a flat magnitude spectrum. */
    float impulse (int, juce::int64 t) { return t == 0 ? 1.0f : 0.0f; }
}

class WhisperOnFlatSpectra : public testing::TestWithParam<float> {};

TEST_P (WhisperOnFlatSpectra, EdgesKeepTheirLevel)
{
    Harness h;
    h.set ("haunt", 0.0f);
    h.set ("whisper", GetParam());
    // The stored whisper value is read back for the expected formula.
    const auto whisper = h.value ("whisper");
    h.runFrames (1, impulse);        // holds the impulse at position 1536: flat at w[1536]
    h.set ("seance", 0.5f);
    h.runFrames (1, impulse);        // the live frame holds it at 1024: flat at w[1024]

    const auto& ch = h.channel (0);
    const auto n = ch.nimbreMag[512];
    const auto c = ch.liveMag[512];
    // The live frame is twice the held one, since the window at position 1024 is about twice the
    // window at 1536.
    ASSERT_NEAR (c / n, 2.0f, 0.01f);    // w[1024] / w[1536]
    // Flat spectra have flat envelopes, so the transfer reduces to the held magnitude n, capped at
    // 4c. With c about 2n the cap never applies, so whisper 1 gives n.
    const auto expected = (1.0f - whisper) * c + whisper * juce::jmin (n, 4.0f * c);

    // Each of the three magnitudes in the transfer is flat to about 1e-6 (transform rounding).

    for (size_t b = 0; b < 1025; ++b)
        ASSERT_NEAR (ch.shapedMag[b], expected, 5.0e-6f * expected) << "bin " << b;
}

// These amounts give radii 4, 14 and 24, so both the narrowest and the widest kernel must keep the
// edge bins level.
INSTANTIATE_TEST_SUITE_P (Amounts, WhisperOnFlatSpectra, testing::Values (0.02f, 0.5f, 1.0f));

struct WhisperCase
{
    float whisper;
    int radius;
};

class WhisperTransfer : public testing::TestWithParam<WhisperCase> {};

TEST_P (WhisperTransfer, TakesTheHeldContourAtItsRadius)
{
    const auto& param = GetParam();
    Harness h;
    h.set ("haunt", 0.0f);
    h.set ("whisper", param.whisper);
    // The held frame is noise with a slow swell in level, so its spectrum has a contour to
    // transfer.
    h.runFrames (1, [] (int c, juce::int64 t) { return noise (31, c, t, 0.5f) * (1.0f + std::sin (0.01f * (float) t)); });
    h.set ("seance", 0.5f);
    // Four live frames of different noise give the live spectrum its own contour.
    h.runFrames (4, [] (int c, juce::int64 t) { return noise (32, c, t, 0.3f); });

    const auto& ch = h.channel (0);
    const auto w = h.value ("whisper");

    // Rebuilds the shaped magnitude from the live and held magnitudes using triangular envelopes
    // of the given radius: (1 - w)·a + w·min(a / liveEnvelope × heldEnvelope, 4a). The 1e-10 terms
    // avoid dividing by zero and keep the cap positive on silent bins.
    const auto transfer = [&] (int radius)
    {
        const auto envNimbre = reference::triangular (ch.nimbreMag, radius);
        const auto envShaped = reference::triangular (ch.liveMag, radius);
        std::vector<float> out (1025);

        for (size_t b = 0; b < 1025; ++b)
        {
            const auto a = ch.liveMag[b];
            out[b] = (1.0f - w) * a + w * juce::jmin (a / (envShaped[b] + 1.0e-10f) * envNimbre[b], 4.0f * a + 1.0e-10f);
        }

        return out;
    };

    const auto atRadius = transfer (param.radius);

    // Each bin must match within 4 ULPs.
    for (size_t b = 0; b < 1025; ++b)
        ASSERT_FLOAT_EQ (ch.shapedMag[b], atRadius[b]) << "bin " << b;

    // A radius one bin off gives a different spectrum: the check above pins the radius.
    for (const auto other : { param.radius - 1, param.radius + 1 })
    {
        // The same rebuild, one bin narrower or wider.
        const auto wrong = transfer (other);
        float largest = 0.0f;

        // Largest relative difference across bins; the 1e-6 term covers bins near zero.
        for (size_t b = 0; b < 1025; ++b)
            largest = juce::jmax (largest, std::abs (wrong[b] - atRadius[b]) / (atRadius[b] + 1.0e-6f));

        // A difference above 0.1% somewhere shows that radii one bin apart can be told apart.
        EXPECT_GT (largest, 1.0e-3f) << "radius " << other;
    }
}

INSTANTIATE_TEST_SUITE_P (Radii, WhisperTransfer, testing::Values (
    WhisperCase { 0.02f, 4 }, WhisperCase { 0.5f, 14 }, WhisperCase { 0.74f, 18 }, WhisperCase { 1.0f, 24 }));

class DriftOnAnImpulse : public testing::TestWithParam<float> {};

TEST_P (DriftOnAnImpulse, FlatSpectrumStaysFlatToTheEdges)
{
    Harness h;
    h.set ("haunt", 0.0f);
    h.set ("drift", GetParam());

    // Eight blocks with a single impulse at sample 0.
    const auto out = h.run (8 * 512, impulse);

    for (int t = 0; t < out.getNumSamples(); ++t)
    {
        // The same window-sum bounds as the dry path, widened by 1e-5 for the spectral round trip.
        if (t == latency)
        {
            EXPECT_GE (out.getSample (0, t), 0.99995f - 1.0e-5f);
            EXPECT_LE (out.getSample (0, t), 1.0f + 1.0e-5f);
        }
        else
        {
            // Every other sample must stay within 1e-5 of zero, so drift adds no smearing in time.
            ASSERT_NEAR (out.getSample (0, t), 0.0f, 1.0e-5f) << "sample " << t;
        }
    }
}

// Drift 0.3, 0.5 and 1 give kernel radii 2, 6 and 24.
INSTANTIATE_TEST_SUITE_P (Amounts, DriftOnAnImpulse, testing::Values (0.3f, 0.5f, 1.0f));
