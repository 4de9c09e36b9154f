/*
 * Checks the built bundle as a host sees it: its description, the names and order of its
 * parameters, the latency it reports, and how it treats an impulse, bypass switching, and input
 * gain on the first block. Each test gets a fresh instance from the fixture. Parameters are set
 * before prepare so that they are in place for the first processed block. Output is measured
 * through the helpers in SignalMeasures.
 */
#include "host/HostedPlugin.h"
#include "support/SignalMeasures.h"

namespace
{
    /** Asserts that `output` is `input` delayed by `delay`: the moved impulse of unit height. */
    void expectDelayedImpulse (const juce::AudioBuffer<float>& output, int delay)
    {
        for (int c = 0; c < output.getNumChannels(); ++c)
        {
            const auto* samples = output.getReadPointer (c);

            for (int i = 0; i < output.getNumSamples(); ++i)
            {
                // The impulse must reach nearly unit height at exactly `delay`, and every other
                // sample must be within 1e-6 of zero; the ASSERT ends this helper at the first
                // stray sample instead of flooding the log.
                if (i == delay)
                {
                    EXPECT_GE (samples[i], 0.99995f) << "channel " << c;
                    EXPECT_LE (samples[i], 1.0f) << "channel " << c;
                }
                else
                {
                    ASSERT_NEAR (samples[i], 0.0f, 1.0e-6f) << "channel " << c << ", sample " << i;
                }
            }
        }
    }
}

TEST_F (HostedPluginTest, IdentifiesItselfAsABrackenfoldEffect)
{
    const auto description = plugin->getPluginDescription();
    EXPECT_EQ (description.name, "Hollowmere");
    EXPECT_EQ (description.manufacturerName, "Brackenfold");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (plugin->getName(), "Hollowmere");
}

TEST_F (HostedPluginTest, ShowsFourteenParametersAndTheHostBypass)
{
    const auto& parameters = plugin->getParameters();
    // Fourteen plug-in parameters plus the bypass parameter the host appends last.
    ASSERT_EQ (parameters.size(), 15);

    const char* const names[] = { "Haunt", "Drift", "Warp", "Whisper", "Source", "Freeze", "Wobble",
                                  "Wobble Shape", "Wobble Mode", "Wobble Free Rate", "Input Gain",
                                  "Output Gain", "SC Gain", "Dry/Wet", "Bypass" };

    for (int i = 0; i < parameters.size(); ++i)
        EXPECT_EQ (parameters[i]->getName (64), names[i]) << "index " << i;

    // Looking up by string ID through the hash must land on the parameters named "Freeze" and
    // "Dry/Wet".
    EXPECT_EQ (HostedPlugin::findParameter (*plugin, "seance"), parameters[5]);
    EXPECT_EQ (HostedPlugin::findParameter (*plugin, "dryWet"), parameters[13]);
}

TEST_F (HostedPluginTest, ReportsTheLatencyOfTheWetPath)
{
    prepare();
    EXPECT_EQ (plugin->getLatencySamples(), 2047);
}

TEST_F (HostedPluginTest, DelaysAnImpulseByTheLatencyAndLeavesItUnchanged)
{
    setParameterText ("haunt", "0");
    setParameterText ("dryWet", "1");
    prepare();

    // 6144 samples cover the 2047-sample delay with room to spare, in twelve blocks of 512.
    juce::AudioBuffer<float> input (plugin->getMainBusNumInputChannels(), 3 * 2048);
    input.clear();

    for (int c = 0; c < input.getNumChannels(); ++c)
        input.setSample (c, 0, 1.0f);

    expectDelayedImpulse (HostedPlugin::process (*plugin, input, blockSize), 2047);
}

TEST_F (HostedPluginTest, BypassSwitchesPlayNoStaleAudioAndNoClicks)
{
    // A 1 kHz tone is processed; bypass comes on as the tone changes to 200 Hz and goes off a
    // second later. The host lines everything up, so the delayed input is the bypassed signal.
    setParameterText ("haunt", "0.8");
    prepare();

    // At 44.1 kHz that is 66048 samples of 1 kHz, about 1.5 s; 44032 bypassed, about 1 s; and
    // 16384 after.
    const auto toneChange = 129 * blockSize, bypassLength = 86 * blockSize, after = 32 * blockSize;
    const auto total = toneChange + bypassLength + after;
    juce::AudioBuffer<float> input (plugin->getMainBusNumInputChannels(), total);

    for (int c = 0; c < input.getNumChannels(); ++c)
        for (int t = 0; t < total; ++t)
            input.setSample (c, t, (float) (0.5 * std::sin (juce::MathConstants<double>::twoPi * (t < toneChange ? 1000.0 : 200.0) * t / sampleRate)));

    juce::AudioBuffer<float> output (input.getNumChannels(), total);
    int start = 0;

    // The three parts go through the same instance one after another, so its state carries across
    // each bypass switch; each part refers into input without copying.
    for (const auto [length, bypassed] : { std::pair { toneChange, false }, std::pair { bypassLength, true }, std::pair { after, false } })
    {
        const juce::AudioBuffer<float> part (input.getArrayOfWritePointers(), input.getNumChannels(), start, length);
        const auto processed = HostedPlugin::process (*plugin, part, blockSize, bypassed);

        for (int c = 0; c < output.getNumChannels(); ++c)
            output.copyFrom (c, start, processed, c, 0, length);

        start += length;
    }

    const auto* out = output.getReadPointer (0);
    const auto unbypass = toneChange + bypassLength;
    const auto live = SignalMeasures::toneLevelDb (out, unbypass + 512, 4096, 200.0, sampleRate);
    // The window starts 512 samples after bypass goes off; a 1 kHz level at least 80 dB under the
    // 200 Hz level means nothing stale from before the bypass is played.
    EXPECT_LT (SignalMeasures::toneLevelDb (out, unbypass + 512, 4096, 1000.0, sampleRate) - live, -80.0);

    // A switch steps no further than the signal does on its own before it and after the fade.
    for (const auto at : { toneChange, unbypass })
    {
        // The signal's own largest sample-to-sample step, taken from 4096 samples before the
        // switch and from 1024 to 4096 samples after it, bounds the step allowed across the switch
        // and its fade, with 10% margin.
        const auto ownStep = juce::jmax (SignalMeasures::largestStep (out, at - 4096, at),
                                         SignalMeasures::largestStep (out, at + 1024, at + 4096));
        EXPECT_LE (SignalMeasures::largestStep (out, at - 1, at + 1024), ownStep * 1.1f) << "switch at " << at;
    }
}

TEST_F (HostedPluginTest, FirstBlockStartsAtTheSetInputGain)
{
    setParameterText ("haunt", "0");
    setParameterText ("dryWet", "0");
    setParameterText ("inputGain", "-24");
    // A maximum block of 4096 lets the whole input go through as one block.
    prepare (sampleRate, 4096);

    juce::AudioBuffer<float> input (plugin->getMainBusNumInputChannels(), 4096);

    for (int c = 0; c < input.getNumChannels(); ++c)
        juce::FloatVectorOperations::fill (input.getWritePointer (c), 0.5f, 4096);

    const auto output = HostedPlugin::process (*plugin, input, 4096);
    // -24 dB is a factor of about 0.0631, so each sample should be about 0.0316.
    const auto expected = 0.5f * std::pow (10.0f, -24.0f / 20.0f);

    // From the latency on, every sample must already be at the gained level, so the gain cannot be
    // ramping in from another value.
    for (int c = 0; c < output.getNumChannels(); ++c)
        for (int t = 2047; t < 4096; ++t)
            ASSERT_NEAR (output.getSample (c, t), expected, 1.0e-6f) << "channel " << c << ", sample " << t;
}
