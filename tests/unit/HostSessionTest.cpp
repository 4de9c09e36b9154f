#include "ProcessorRig.h"
#include "../support/SignalMeasures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

// What a DAW session does to a processor besides playing: bypass switching, re-activation, the
// first block after it, automation of the mix, unusual bus pairs and wild input.

namespace
{
    constexpr int latency = 2047;
    constexpr int crossfade = 512;
    constexpr double rate = 44100.0;

    float tone (double frequency, int t, float level = 0.5f)
    {
        return level * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (double) t / rate);
    }

    /** Reproducible noise in -level to level from a seed, channel and sample, without state. */
    float hashNoise (juce::uint32 seed, int channel, int t, float level)
    {
        auto h = (juce::uint32) t * 2654435761u ^ (juce::uint32) (channel + 1) * 2246822519u ^ seed * 3266489917u;
        h ^= h >> 15; h *= 2246822519u; h ^= h >> 13; h *= 3266489917u; h ^= h >> 16;
        return level * ((float) (h >> 8) / 8388608.0f - 1.0f);
    }

    /** The largest difference between two signals over samples `from` to `to` - 1 of every channel. */
    float largestDifference (const ProcessorRig::Signal& a, const ProcessorRig::Signal& b, int from, int to)
    {
        float largest = 0.0f;

        for (size_t c = 0; c < a.size(); ++c)
            for (int t = from; t < to; ++t)
                largest = juce::jmax (largest, std::abs (a[c][(size_t) t] - b[c][(size_t) t]));

        return largest;
    }

    void append (ProcessorRig::Signal& all, const ProcessorRig::Signal& part)
    {
        for (size_t c = 0; c < all.size(); ++c)
            all[c].insert (all[c].end(), part[c].begin(), part[c].end());
    }

    /** Samples in which the host's bypass is on or off, in order, from the first block on. */
    struct Stretch
    {
        bool bypassed;
        int length;
    };

    /** Plays `signal` through the rig in blocks of `blockSize`, switching bypass per stretch. */
    ProcessorRig::Signal playStretches (ProcessorRig& rig, const std::vector<Stretch>& stretches, int blockSize,
                                        const std::function<float (int, int)>& signal)
    {
        ProcessorRig::Signal out (2);
        int start = 0;

        for (const auto& stretch : stretches)
        {
            rig.bypassed = stretch.bypassed;
            append (out, rig.render (makeSignal (2, stretch.length, signal, start), blockSize));
            start += stretch.length;
        }

        return out;
    }
}

TEST (HostSession, BypassSwitchesCrossfadeBetweenTheEngineAndTheDelayedInput)
{
    // A 1 kHz tone is processed, bypass comes on as the tone changes to 200 Hz, and bypass goes
    // off a second later; then it goes on and off again within one crossfade. The engine keeps
    // running while bypassed, so after each fade the output is exactly that of a processor that
    // was never bypassed, or the input delayed by the latency.
    const auto toneChange = 66200;
    const auto signal = [=] (int, int t) { return t < toneChange ? tone (1000.0, t) : tone (200.0, t); };
    const std::vector<Stretch> stretches { { false, toneChange }, { true, 44100 }, { false, 22100 },
                                           { true, 300 }, { false, 8000 } };
    const auto blockSize = 100;    // fades span several blocks

    ProcessorRig rig, twin;
    ASSERT_TRUE (rig.prepare (2));
    ASSERT_TRUE (twin.prepare (2));
    rig.set ("haunt", 0.8f);
    twin.set ("haunt", 0.8f);

    const auto out = playStretches (rig, stretches, blockSize, signal);
    std::vector<Stretch> unbypassed;

    for (const auto& stretch : stretches)
        unbypassed.push_back ({ false, stretch.length });

    const auto engine = playStretches (twin, unbypassed, blockSize, signal);

    // As a listener hears it: nothing of the old tone after the fade out of bypass, and no click
    // at any switch.
    const auto unbypass = toneChange + 44100;
    const auto live = SignalMeasures::toneLevelDb (out[0].data(), unbypass + crossfade, 4096, 200.0, rate);
    EXPECT_LT (SignalMeasures::toneLevelDb (out[0].data(), unbypass + crossfade, 4096, 1000.0, rate) - live, -80.0);

    // A switch steps no further than the faster of the two signals it joins does on its own.
    const auto delayed = [&] (int t) { return t >= latency ? signal (0, t - latency) : 0.0f; };
    std::vector<float> bypassedOutput;

    for (int t = 0; t < (int) out[0].size(); ++t)
        bypassedOutput.push_back (delayed (t));

    for (const auto at : { toneChange, unbypass, unbypass + 22100, unbypass + 22400 })
    {
        const auto ownStep = juce::jmax (SignalMeasures::largestStep (engine[0].data(), at - 2048, at + 2 * crossfade),
                                         SignalMeasures::largestStep (bypassedOutput.data(), at - 2048, at + 2 * crossfade));
        EXPECT_LE (SignalMeasures::largestStep (out[0].data(), at - 1, at + 2 * crossfade), ownStep * 1.1f) << "switch at " << at;
    }

    // Sample by sample: the fade's formula, then the pure path.
    const auto pure = [&] (bool bypassed, int c, int t) { return bypassed ? delayed (t) : engine[(size_t) c][(size_t) t]; };

    for (int c = 0; c < 2; ++c)
    {
        int t = 0, k = crossfade;
        bool previous = false;

        for (size_t s = 0; s < stretches.size(); ++s)
        {
            const auto state = stretches[s].bypassed;

            if (s > 0 && state != stretches[s - 1].bypassed)
            {
                previous = stretches[s - 1].bypassed;
                k = 0;
            }

            for (int i = 0; i < stretches[s].length; ++i, ++t, ++k)
            {
                auto expected = pure (state, c, t);

                if (k < crossfade)
                {
                    const auto w = (float) (k + 1) / (float) crossfade;
                    expected = expected * w + pure (previous, c, t) * (1.0f - w);
                }

                ASSERT_NEAR (out[(size_t) c][(size_t) t], expected, 1.0e-6f) << "channel " << c << ", sample " << t;
            }
        }
    }

}

TEST (HostSession, DryWetBackBelowFullPlaysTheCurrentInput)
{
    // Haunt 0 makes the wet path the delayed input, so any mix of a correct dry signal is too.
    ProcessorRig rig;
    ASSERT_TRUE (rig.prepare (2));
    rig.setIdentity();

    const auto change = 8192;
    const auto signal = [=] (int c, int t) { return hashNoise (t < change ? 1u : 2u, c, t, 0.5f); };
    rig.set ("dryWet", 0.5f);
    rig.render (makeSignal (2, change, signal), 512);

    rig.set ("dryWet", 1.0f);
    rig.render (makeSignal (2, 88064, signal, change), 512);

    rig.set ("dryWet", 0.5f);
    const auto from = change + 88064;
    const auto out = rig.render (makeSignal (2, 4096, signal, from), 512);
    EXPECT_LT (largestDifference (out, makeSignal (2, 4096, signal, from - latency), 0, 4096), 2.0e-4f);
}

TEST (HostSession, FirstBlockAfterPrepareStartsAtTheSetGainsAndMix)
{
    ProcessorRig rig;
    ASSERT_TRUE (rig.prepare (2));
    rig.set ("haunt", 0.0f);
    rig.set ("dryWet", 0.0f);
    rig.set ("inputGain", -24.0f);
    rig.set ("outputGain", -6.0f);
    rig.set ("scGain", -12.0f);
    rig.processor.prepareToPlay (rate, 4096);

    const auto half = makeSignal (2, 4096, [] (int, int) { return 0.5f; });
    const auto out = rig.render (half, 4096, half);

    const auto gain = [] (float db) { return std::pow (10.0f, db / 20.0f); };
    const auto expected = makeSignal (2, 4096, [&] (int, int t) { return t < latency ? 0.0f : 0.5f * gain (-24.0f) * gain (-6.0f); });
    EXPECT_LT (largestDifference (out, expected, 0, 4096), 1.0e-7f);
    EXPECT_FLOAT_EQ (rig.processor.feeds.inputPeak[0].load(), 0.5f * gain (-24.0f));
    EXPECT_FLOAT_EQ (rig.processor.feeds.sidechainPeak[0].load(), 0.5f * gain (-12.0f));
}

TEST (HostSession, PrepareAtTheSameRateAndWidthKeepsAFrozenSound)
{
    // Two processors record the same chord and freeze it; one is prepared again, as a host does
    // when its buffer size changes. Once its queues have refilled both play the same frozen sound.
    const auto chord = [] (int, int t) { return tone (440.0, t, 0.3f) + tone (1250.0, t, 0.2f); };
    const auto quiet = [] (int c, int t) { return hashNoise (5u, c, t, 0.05f); };

    ProcessorRig rig, twin;

    for (auto* r : { &rig, &twin })
    {
        ASSERT_TRUE (r->prepare (2));
        r->set ("haunt", 1.0f);
        r->render (makeSignal (2, 40 * 512, chord), 512);
        r->set ("seance", 0.5f);
        r->render (makeSignal (2, 20 * 512, quiet, 40 * 512), 512);
    }

    rig.processor.prepareToPlay (rate, 1024);

    const auto from = 60 * 512;
    const auto out = rig.render (makeSignal (2, 60 * 512, quiet, from), 1024);
    const auto expected = twin.render (makeSignal (2, 60 * 512, quiet, from), 512);

    const auto settled = latency + 40 * 512;
    EXPECT_LT (largestDifference (out, expected, settled, 60 * 512), 1.0e-4f);

    float peak = 0.0f;

    for (const auto& channel : expected)
        for (int t = settled; t < 60 * 512; ++t)
            peak = juce::jmax (peak, std::abs (channel[(size_t) t]));

    EXPECT_GT (peak, 0.1f) << "the frozen chord is playing";

    // Another rate starts afresh.
    rig.processor.prepareToPlay (48000.0, 1024);

    for (const auto& record : rig.processor.engine.getChannels())
    {
        EXPECT_EQ (record.historyCount, 0);
        EXPECT_FALSE (record.hasNimbre);
    }
}

TEST (HostSession, MonoTrackHearsBothChannelsOfAStereoSidechain)
{
    // A mono sidechain carrying (L + R) / 2 is the reference.
    struct Case
    {
        const char* name;
        float leftLevel;
    };

    for (const auto& [name, leftLevel] : { Case { "both sides", 0.4f }, Case { "panned right", 0.0f } })
    {
        ProcessorRig rig, twin;
        ASSERT_TRUE (rig.prepare (1, rate, 2));
        ASSERT_TRUE (twin.prepare (1, rate, 1));

        for (auto* r : { &rig, &twin })
        {
            r->set ("source", 1.0f);
            r->set ("haunt", 0.8f);
            r->set ("dryWet", 0.5f);
        }

        const auto length = 40 * 512;
        const auto main = makeSignal (1, length, [] (int, int t) { return tone (500.0, t, 0.3f); });
        const auto stereo = makeSignal (2, length, [leftLevel = leftLevel] (int c, int t)
        {
            return c == 0 ? tone (300.0, t, leftLevel) : tone (1700.0, t, 0.4f);
        });
        const auto mono = makeSignal (1, length, [&] (int, int t) { return (stereo[0][(size_t) t] + stereo[1][(size_t) t]) * 0.5f; });

        const auto out = rig.render (main, 512, stereo);
        const auto expected = twin.render (main, 512, mono);
        EXPECT_LT (largestDifference (out, expected, 0, length), 1.0e-6f) << name;

        // Fully dry at haunt 1, the track plays the sidechain at half its level.
        rig.set ("haunt", 1.0f);
        rig.set ("dryWet", 0.0f);
        const auto dry = rig.render (main, 512, stereo);
        EXPECT_NEAR (SignalMeasures::toneLevelDb (dry[0].data(), 8192, 8192, 1700.0, rate), 20.0 * std::log10 (0.2), 0.1) << name;
    }
}

TEST (HostSession, HugeFiniteSamplesNeverPoisonTheOutput)
{
    struct Case
    {
        const char* name;
        float value;
        int length;
        bool onSidechain;
    };

    const auto burstStart = 40 * 512 + 100;
    const auto total = 90 * 512;

    for (const auto& burst : { Case { "one sample of 1e19", 1.0e19f, 1, false },
                               Case { "a run of the largest float", std::numeric_limits<float>::max(), 700, false },
                               Case { "one sample of -1e30 on the sidechain", -1.0e30f, 1, true } })
    {
        const auto name = burst.name;
        const auto onSidechain = burst.onSidechain;
        const auto inBurst = [&] (int t) { return t >= burstStart && t < burstStart + burst.length; };

        const auto render = [&] (bool withBurst)
        {
            ProcessorRig rig;
            EXPECT_TRUE (rig.prepare (2));
            rig.set ("haunt", 0.8f);
            rig.set ("warp", 1.0f);
            rig.set ("whisper", 1.0f);
            rig.set ("drift", 1.0f);
            rig.set ("source", onSidechain ? 1.0f : 0.0f);
            rig.set ("dryWet", 0.6f);
            rig.set ("inputGain", 12.0f);
            rig.set ("outputGain", 12.0f);

            const auto signal = [&] (int c, int t)
            {
                return withBurst && inBurst (t) && ! onSidechain ? burst.value : hashNoise (7u, c, t, 0.2f);
            };
            const auto sidechain = [&] (int c, int t)
            {
                return withBurst && inBurst (t) && onSidechain ? burst.value : hashNoise (8u, c, t, 0.2f);
            };

            return rig.render (makeSignal (2, total, signal), 512, makeSignal (2, total, sidechain));
        };

        const auto out = render (true);
        const auto reference = render (false);
        const auto normalFrom = burstStart + burst.length + latency + 4 * 512;
        int nonFinite = 0;

        for (const auto& channel : out)
            nonFinite += (int) std::count_if (channel.begin(), channel.end(), [] (float x) { return ! std::isfinite (x); });

        EXPECT_EQ (nonFinite, 0) << name;
        // Back to normal: what is left is the spectral smoothing's memory, a few percent at most.
        const auto peak = largestDifference (reference, makeSignal (2, total, [] (int, int) { return 0.0f; }), normalFrom, total);
        EXPECT_LT (largestDifference (out, reference, normalFrom, total), 0.05f * peak) << name;
    }
}
