/*
 * Exercises the processor's whole signal path through a gtest fixture. The fixture sets the bus
 * layout, prepares at 44.1 kHz with 512-sample blocks, sets parameters in their own units and runs
 * blocks of chosen sizes. Most tests prepare, set parameters, render input built from a function
 * of channel and absolute sample, and compare the output with that input 2047 samples earlier.
 * They cover dry/wet and bypass impulses, gain and mix ramps, sidechain routing and fallback,
 * sidechain metering, and clearing of output channels that have no state.
 */
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // Reported latency in samples: every check expects output sample t to carry input sample t -
    // 2047.
    constexpr int latency = 2047;

    /** A prepared processor with helpers to set parameters in real units and run blocks. */
    struct SignalPathFixture : public ::testing::Test
    {
        // The main set is both input bus 0 and the output bus, and the sidechain is input bus 1.
        // The layout must be accepted before prepareToPlay sizes anything.
        void prepare (const juce::AudioChannelSet& main, const juce::AudioChannelSet& sidechain)
        {
            juce::AudioProcessor::BusesLayout layout;
            layout.inputBuses.add (main);
            layout.inputBuses.add (sidechain);
            layout.outputBuses.add (main);
            ASSERT_TRUE (processor.setBusesLayout (layout));
            processor.prepareToPlay (44100.0, 512);
        }

        // Values are in the parameter's own range, for example set ("inputGain", 6.0f) for +6 dB.
        // They are converted to the normalised 0..1 range and announced as a host would.
        void set (const char* id, float value)
        {
            auto* parameter = processor.apvts.getParameter (id);
            parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
        }

        /** The dry path alone: haunt 0 and fully dry, with the mix ramp already settled. */
        void settleFullyDry()
        {
            set ("haunt", 0.0f);
            set ("dryWet", 0.0f);
            process (0);
        }

        // Sizes the shared buffer to the larger of the input and output channel counts, then
        // clears it. Sidechain channels follow the main ones, so stereo plus a stereo sidechain
        // gives 4 channels. The caller fills the buffer and then calls run or runBypassed.
        juce::AudioBuffer<float>& process (int numSamples)
        {
            buffer.setSize (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()),
                            numSamples, false, false, true);
            buffer.clear();
            return buffer;
        }

        // Processes the shared buffer in place with an empty MIDI buffer.
        void run()
        {
            juce::MidiBuffer midi;
            processor.processBlock (buffer, midi);
        }

        // Same buffer as run, but through the bypass path, which the tests also hold to the
        // 2047-sample delay.
        void runBypassed()
        {
            juce::MidiBuffer midi;
            processor.processBlockBypassed (buffer, midi);
        }

        /** Runs `total` samples in blocks, input from `in (channel, t)`, returning channel outputs. */
        template <typename Input>
        std::vector<std::vector<float>> render (int total, int blockSize, Input&& in)
        {
            // One vector per output channel. Sidechain input channels are written but never
            // recorded.
            const auto outputs = processor.getTotalNumOutputChannels();
            std::vector<std::vector<float>> out ((size_t) outputs);

            // The last block is shortened: 16384 samples in blocks of 500 ends with a 384-sample
            // block.
            for (int start = 0; start < total; start += blockSize)
            {
                const auto n = juce::jmin (blockSize, total - start);
                process (n);

                // Every buffer channel, sidechain included, gets in (channel, absolute sample
                // index).
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < n; ++i)
                        buffer.setSample (c, i, in (c, start + i));

                run();

                // Only the n valid samples of each output channel are appended.
                for (int c = 0; c < outputs; ++c)
                    out[(size_t) c].insert (out[(size_t) c].end(), buffer.getReadPointer (c), buffer.getReadPointer (c) + n);
            }

            return out;
        }

        HollowmereProcessor processor;
        juce::AudioBuffer<float> buffer;
    };

    // Unit impulse at absolute sample 0 on every channel.
    float impulseAtZero (int, int t) { return t == 0 ? 1.0f : 0.0f; }
}

TEST_F (SignalPathFixture, DryWetAndBypassImpulsesLandOnTheReportedLatency)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    set ("haunt", 0.0f);

    // Both mix extremes must put the impulse at the same sample, so dry and wet share one latency.
    for (const auto dryWet : { 0.0f, 1.0f })
    {
        // Preparing again before each mix value makes every run start from the prepared state.
        processor.prepareToPlay (44100.0, 512);
        set ("dryWet", dryWet);
        // A zero-sample block takes the new mix without a ramp, as the zero-sample test below
        // checks.
        process (0);
        run();

        const auto out = render (4096, 512, impulseAtZero);

        for (size_t c = 0; c < out.size(); ++c)
        {
            // The window overlap sums to between 0.99995 and 1, so the delayed impulse must land
            // in that range exactly at sample 2047.
            EXPECT_GE (out[c][latency], 0.99995f) << "dryWet " << dryWet;
            EXPECT_LE (out[c][latency], 1.0f) << "dryWet " << dryWet;

            // Every other sample must stay within 1e-6 of zero, so the impulse neither spreads nor
            // echoes.
            for (int t = 0; t < 4096; ++t)
                if (t != latency)
                    ASSERT_NEAR (out[c][(size_t) t], 0.0f, 1.0e-6f) << "dryWet " << dryWet << " sample " << t;
        }
    }

    // The bypass path must be a pure delay: exactly 1.0 at sample 2047 and exactly 0 everywhere
    // else.
    processor.prepareToPlay (44100.0, 512);

    for (int start = 0; start < 4096; start += 512)
    {
        process (512);

        if (start == 0)
            buffer.setSample (0, 0, 1.0f);

        runBypassed();

        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (buffer.getSample (0, i), start + i == latency ? 1.0f : 0.0f) << "bypassed sample " << start + i;
    }
}

TEST_F (SignalPathFixture, HalfMixOfASineKeepsItsAmplitude)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    set ("haunt", 0.0f);
    set ("dryWet", 0.5f);

    // Amplitude 0.5 at about 0.0712 radians per sample.
    const auto sine = [] (int, int t) { return 0.5f * std::sin (0.0712f * (float) t); };
    // Blocks of 500 do not line up with the prepared 512, so the result must not depend on block
    // boundaries.
    const auto out = render (16384, 500, sine);

    // Only the second half is checked, long after the delay has filled. With both paths delayed by
    // 2047, half dry plus half wet must equal the delayed sine within 1e-4.
    for (int t = 8192; t < 16384; ++t)
        ASSERT_NEAR (out[0][(size_t) t], sine (0, t - latency), 1.0e-4f) << "sample " << t;
}

TEST_F (SignalPathFixture, InputGainRampsAcrossOneBlockThenHolds)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    settleFullyDry();

    const auto constant = [] (int, int) { return 0.25f; };
    // One block at the old gain, one block while the new gain ramps, then enough blocks for the
    // ramp to pass through the delay.
    auto out = render (100, 100, constant);
    set ("inputGain", 6.0f);
    const auto ramp = render (100, 100, constant);
    const auto held = render (latency + 100, 100, constant);

    // The dry path is exact: what leaves is the gained input 2047 samples later.
    std::vector<float> all (out[0]);
    all.insert (all.end(), ramp[0].begin(), ramp[0].end());
    all.insert (all.end(), held[0].begin(), held[0].end());

    // g = 10^(6/20), about 1.995.
    const auto g = std::pow (10.0f, 6.0f / 20.0f);

    // Samples 2047 to 2146 come from the first block, so they carry unity gain.
    for (int k = 0; k < 100; ++k)
        EXPECT_NEAR (all[(size_t) (latency + k)], 0.25f, 1.0e-7f);

    // The second block ramps linearly from 1 toward g over 100 samples. For example, k = 50 gives
    // 0.25 × (1 + 0.5 × 0.995), about 0.374.
    for (int k = 0; k < 100; ++k)
        EXPECT_NEAR (all[(size_t) (latency + 100 + k)], 0.25f * (1.0f + (float) k * (g - 1.0f) / 100.0f), 1.0e-6f) << k;

    // From the third block on, the gain holds at exactly g.
    for (int k = 0; k < 100; ++k)
        EXPECT_FLOAT_EQ (all[(size_t) (latency + 200 + k)], 0.25f * g) << k;
}

TEST_F (SignalPathFixture, SteadyUnityGainsAndFullDryPassTheInputBitExact)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    settleFullyDry();

    // Deterministic values in [-1, 1] in steps of 0.001, different for each channel. 6000 × 7919
    // still fits in an int.
    const auto noise = [] (int c, int t) { return (float) ((t * 7919 + c * 104729) % 2001 - 1000) / 1000.0f; };
    const auto out = render (6000, 333, noise);

    // ASSERT_EQ requires bit-exact samples: at unity gains and fully dry, no arithmetic may change
    // the input.
    for (int c = 0; c < 2; ++c)
        for (int t = latency; t < 6000; ++t)
            ASSERT_EQ (out[(size_t) c][(size_t) t], noise (c, t - latency)) << "channel " << c << " sample " << t;
}

TEST_F (SignalPathFixture, MixRampsFromThePreviousBlocksValueForEveryChannel)
{
    // The dry rings run while fully wet too, so when the mix starts moving the dry signal is the
    // input of 2047 samples earlier (haunt 0.5 blends it with itself); the wet signal is taken
    // from a twin processor that stays fully wet.
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    // The twin gets the same input but keeps its prepared mix, so its output is the fully wet
    // signal to compare against.
    HollowmereProcessor twin;
    twin.prepareToPlay (44100.0, 512);

    const auto signal = [] (int c, int t) { return 0.3f * std::sin (0.05f * (float) t + (float) c); };
    const auto n = 64;
    // Four channels: main stereo first, then the stereo sidechain.
    juce::AudioBuffer<float> twinBuffer (4, n);
    juce::MidiBuffer midi;

    // 64 blocks of 64 samples make 4096 samples, well past 2047, so the dry delay holds real input
    // when the mix starts to move.
    for (int block = 0; block < 66; ++block)
    {
        // The mix changes only at block 64. Before that both processors run alike and nothing is
        // checked.
        if (block == 64)
            set ("dryWet", 0.5f);

        process (n);

        for (int c = 0; c < 4; ++c)
            for (int i = 0; i < n; ++i)
                buffer.setSample (c, i, signal (c, block * n + i)), twinBuffer.setSample (c, i, signal (c, block * n + i));

        run();
        twin.processBlock (twinBuffer, midi);

        if (block < 64)
            continue;

        for (int c = 0; c < 2; ++c)
        {
            for (int i = 0; i < n; ++i)
            {
                // In block 64 the wet weight m falls from the previous 1 by 0.5/64 per sample: 1
                // at i = 0, about 0.508 at i = 63. From block 65 on it holds at 0.5.
                const auto m = block == 64 ? 1.0f + (float) i * (-0.5f / (float) n) : 0.5f;
                const auto dry = signal (c, block * n + i - latency);
                // Output must be wet × m + dry × (1 - m) on both main channels.
                ASSERT_NEAR (buffer.getSample (c, i), twinBuffer.getSample (c, i) * m + dry * (1.0f - m), 1.0e-6f)
                    << "block " << block << " channel " << c << " sample " << i;
            }
        }
    }
}

TEST_F (SignalPathFixture, SidechainAsSourceFeedsTheDrySignalAtFullHaunt)
{
    // Runs once with a stereo sidechain and once with a mono one.
    for (const auto& sidechainSet : { juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono() })
    {
        prepare (juce::AudioChannelSet::stereo(), sidechainSet);
        // Source 1 with haunt 1 puts the sidechain on the dry path, and fully dry makes that the
        // whole output.
        set ("source", 1.0f);
        set ("haunt", 1.0f);
        set ("dryWet", 0.0f);
        process (0);
        run();

        // Main input channels 0 and 1; the sidechain follows at channel 2 (and 3).
        const auto signal = [] (int c, int t) { return c < 2 ? 0.9f : (float) (c - 1) * 0.001f * (float) (t % 100); };
        const auto out = render (latency + 500, 256, signal);

        for (int c = 0; c < 2; ++c)
        {
            // A mono sidechain on channel 2 feeds both outputs. A stereo one maps channel 2 to
            // output 0 and channel 3 to output 1.
            const auto sidechainChannel = sidechainSet.size() == 1 ? 2 : 2 + c;

            for (int t = latency; t < latency + 500; ++t)
                ASSERT_EQ (out[(size_t) c][(size_t) t], signal (sidechainChannel, t - latency)) << "channel " << c << " sample " << t;
        }

        // The display feed must report that a sidechain was in use.
        EXPECT_TRUE (processor.feeds.sidechainActive.load());
    }
}

TEST_F (SignalPathFixture, WithoutSidechainTheSourceFallsBackToTheMainInput)
{
    // With the sidechain bus disabled, the buffer holds only the two main channels.
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::disabled());
    set ("source", 1.0f);
    set ("haunt", 1.0f);
    set ("dryWet", 0.0f);
    process (0);
    run();

    // Channel 1 is twice channel 0, so swapped or summed channels would fail the check.
    const auto signal = [] (int c, int t) { return (float) (c + 1) * 0.01f * (float) (t % 50); };
    const auto out = render (latency + 300, 128, signal);

    for (int c = 0; c < 2; ++c)
        for (int t = latency; t < latency + 300; ++t)
            ASSERT_EQ (out[(size_t) c][(size_t) t], signal (c, t - latency));

    // With no sidechain present the flag must stay false, even though source is set to 1.
    EXPECT_FALSE (processor.feeds.sidechainActive.load());
}

TEST_F (SignalPathFixture, SidechainGainIsMeteredButLeavesTheAudioAlone)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    settleFullyDry();
    set ("scGain", -24.0f);
    // The first block after the change carries the gain ramp, so the meter is read after later
    // blocks.
    render (512, 512, [] (int, int) { return 0.5f; });    // the ramp block

    const auto out = render (latency + 64, 64, [] (int, int) { return 0.5f; });

    // Expected peak at -24 dB: 0.5 × 10^(-24/20), about 0.0315.
    EXPECT_FLOAT_EQ (processor.feeds.sidechainPeak[0].load(), 0.5f * std::pow (10.0f, -24.0f / 20.0f));
    // The main output stays exactly 0.5, so the sidechain gain is metered without scaling the dry
    // audio.
    EXPECT_EQ (out[0].back(), 0.5f);
}

TEST_F (SignalPathFixture, ZeroSampleBlocksStillTakeTheNewGainAndMix)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    set ("haunt", 0.0f);
    set ("dryWet", 0.0f);
    set ("inputGain", -6.0f);
    // The zero-sample block applies the pending gain and mix before any audio arrives.
    process (0);
    run();

    // No ramp is left for the next block: the dry signal comes out at the new gain at once.
    const auto out = render (latency + 10, latency + 10, [] (int, int) { return 1.0f; });
    // 10^(-6/20), about 0.501, must appear already at sample 2047 with no ramp.
    EXPECT_FLOAT_EQ (out[0][latency], std::pow (10.0f, -6.0f / 20.0f));
}

TEST_F (SignalPathFixture, EnteringBypassContinuesTheDelayedInputWithoutAGap)
{
    prepare (juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo());
    settleFullyDry();

    const auto ramp = [] (int, int t) { return (float) (t % 1000) / 1000.0f; };
    // 5000 samples are processed normally first, so the delay holds the ramp when bypass begins.
    const auto out = render (5000, 500, ramp);

    // Then 3000 samples are processed bypassed in blocks of 500. The bypass output must continue
    // the same delayed ramp on channel 1.
    for (int start = 5000; start < 8000; start += 500)
    {
        process (500);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 500; ++i)
                buffer.setSample (c, i, ramp (c, start + i));

        runBypassed();

        // The switch fades between two equal signals, exact up to the fade's rounding.
        for (int i = 0; i < 500; ++i)
            ASSERT_NEAR (buffer.getSample (1, i), ramp (1, start + i - latency), 1.0e-6f) << "sample " << start + i;
    }

    // The last normal sample is bit-exact: 4999 - 2047 = 2952, so it carries 0.952.
    EXPECT_EQ (out[1][4999], ramp (1, 4999 - latency));
}

TEST_F (SignalPathFixture, OutputChannelsWithoutStateAreCleared)
{
    // Before any preparation there is no spectral state: everything is cleared.
    process (256);

    // The processor was never prepared, and every channel is filled with 0.7.
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = 0; i < 256; ++i)
            buffer.setSample (c, i, 0.7f);

    run();

    // Every output channel must come back silent.
    for (int c = 0; c < processor.getTotalNumOutputChannels(); ++c)
        EXPECT_EQ (buffer.getMagnitude (c, 0, 256), 0.0f);

    // Prepared mono, then widened to stereo without a new preparation: the extra output channel
    // is cleared by both paths.
    prepare (juce::AudioChannelSet::mono(), juce::AudioChannelSet::disabled());
    // The layout is widened to stereo after a mono preparation, and prepareToPlay is not called
    // again.
    juce::AudioProcessor::BusesLayout stereo;
    stereo.inputBuses.add (juce::AudioChannelSet::stereo());
    stereo.inputBuses.add (juce::AudioChannelSet::disabled());
    stereo.outputBuses.add (juce::AudioChannelSet::stereo());
    ASSERT_TRUE (processor.setBusesLayout (stereo));

    // Both processBlock and processBlockBypassed must silence the second output channel.
    for (const auto bypassed : { false, true })
    {
        process (128);

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 128; ++i)
                buffer.setSample (c, i, 0.7f);

        bypassed ? runBypassed() : run();
        EXPECT_EQ (buffer.getMagnitude (1, 0, 128), 0.0f) << "bypassed " << bypassed;
    }
}

TEST (SignalPath, TailIsZero)
{
    HollowmereProcessor processor;
    // The processor reports no tail; its 2047-sample delay is covered by the latency checks above.
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
}
