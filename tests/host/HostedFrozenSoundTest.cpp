#include "host/HostedPlugin.h"
#include "support/SignalMeasures.h"

/*
    A held sound through the built bundle, as a producer holds a drone: one second of it recorded,
    then frozen at Haunt 1 over silence, and measured on the output for as long as it is held.
*/
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
}

class HeldSound : public HostedPluginTest, public testing::WithParamInterface<double>
{
protected:
    /**
        At the test's sample rate: plays `partials` (each at `amplitude`) for a second, freezes in
        the middle of what was recorded, plays `seconds` of silence on, and returns the whole output
        (delayed by the plug-in's latency, small against the seconds measured).
    */
    juce::AudioBuffer<float> hold (const std::vector<double>& partials, double amplitude, double seconds)
    {
        const auto rate = GetParam();
        prepare (rate);

        const auto recorded = (int) rate;
        juce::AudioBuffer<float> input (1, recorded);

        for (int i = 0; i < recorded; ++i)
        {
            double sum = 0.0;

            for (const auto f : partials)
                sum += amplitude * std::sin (twoPi * f * i / rate);

            input.setSample (0, i, (float) sum);
        }

        setParameterText ("haunt", "1");
        const auto played = HostedPlugin::process (*plugin, input, blockSize);

        setParameterText ("seance", "0.5");
        juce::AudioBuffer<float> silence (1, (int) (seconds * rate));
        silence.clear();
        const auto held = HostedPlugin::process (*plugin, silence, blockSize);

        juce::AudioBuffer<float> out (1, played.getNumSamples() + held.getNumSamples());
        out.copyFrom (0, 0, played, 0, 0, played.getNumSamples());
        out.copyFrom (0, played.getNumSamples(), held, 0, 0, held.getNumSamples());
        return out;
    }
};

TEST_P (HeldSound, ASineHeldForAMinuteKeepsItsLevelPitchAndPurity)
{
    const auto rate = GetParam();
    const auto out = hold ({ 440.0 }, 0.5, 59.0);
    const auto length = SignalMeasures::Spectrum::lengthAt (rate);
    const auto* x = out.getReadPointer (0);
    const auto around = [&] (double seconds) { return (int) (seconds * rate) - length / 2; };
    const auto levelAt4 = SignalMeasures::rmsDb (x, around (4.0), length);

    EXPECT_NEAR (levelAt4, 20.0 * std::log10 (0.5), 3.0);

    for (const auto seconds : { 4.0, 10.0, 30.0, 58.0 })
    {
        SCOPED_TRACE (juce::String (seconds) + " s");
        const auto from = around (seconds);
        const SignalMeasures::Spectrum spectrum (x, from, rate);

        // Nothing around the tone: a drifting phase between its bins would put sidebands at
        // +-rate/512 and beat its level.
        EXPECT_LT (spectrum.outsideDb ({ 440.0 }, 10.0), -60.0);
        EXPECT_NEAR (SignalMeasures::rmsDb (x, from, length), levelAt4, 1.0);
        EXPECT_NEAR (spectrum.peak (425.0, 455.0).second, 440.0, 0.5);
    }
}

TEST_P (HeldSound, AHeldChordIsTheChordThatWasPlayed)
{
    // A major chord with its octaves, its neighbouring partials 2.4 to 2.6 bins apart: inside the
    // analysis window's main lobe of four bins, so they share bins. A bin spans 47 Hz at 96 kHz,
    // where the chord sounds an octave up to lie as many bins apart.
    const auto rate = GetParam();
    const auto octave = rate > 50000.0 ? 2.0 : 1.0;
    std::vector<double> chord { 220.0, 277.18, 329.63, 440.0, 554.37, 659.26, 880.0 };

    for (auto& f : chord)
        f *= octave;

    const auto out = hold (chord, 0.1, 5.0);
    const SignalMeasures::Spectrum spectrum (out.getReadPointer (0), (int) (4.0 * rate), rate);

    std::vector<double> levels;

    for (const auto f : chord)
        levels.push_back (spectrum.peak (f - 5.0, f + 5.0).first);

    const auto loudest = *std::max_element (levels.begin(), levels.end());

    for (size_t k = 0; k < chord.size(); ++k)
        EXPECT_GT (levels[k] - loudest, -6.0) << chord[k] << " Hz";

    // Between the second and the third partial, where interfering bins made a partial of their own.
    EXPECT_LT (spectrum.peak (285.0 * octave, 315.0 * octave).first - loudest, -40.0);
    EXPECT_LT (spectrum.outsideDb (chord, 10.0), -40.0);
}

INSTANTIATE_TEST_SUITE_P (Rates, HeldSound, testing::Values (44100.0, 48000.0, 96000.0),
                          [] (const auto& testInfo) { return std::to_string ((int) testInfo.param); });
