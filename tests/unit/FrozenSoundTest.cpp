#include "support/ProcessorHarness.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

using hollowmere::test::Harness;
using hollowmere::test::Layout;
using hollowmere::test::noise;
using hollowmere::test::SignalFn;

/*
    What a listener hears of a frozen sound, measured on the processor's output: the pitch of each
    frozen partial, the absence of a loop at the hop length, and no DC from the held spectrum.
*/
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    SignalFn tones (std::vector<double> frequencies, double sampleRate)
    {
        return [frequencies, sampleRate] (int, juce::int64 t)
        {
            double sum = 0.0;

            for (auto f : frequencies)
                sum += 0.3 * std::sin (twoPi * f * (double) t / sampleRate);

            return (float) sum;
        };
    }

    const SignalFn silence = [] (int, juce::int64) { return 0.0f; };

    /**
        Records `recorded` for a second at the main input, freezes at `seance` with the given
        settings, plays `live` on, and returns what comes out after the smoothing has settled:
        `seconds` of channel 0.
    */
    std::vector<float> renderFrozen (double sampleRate, const SignalFn& recorded, const SignalFn& live,
                                     std::vector<std::pair<const char*, float>> settings, float seance = 0.5f,
                                     double seconds = 1.6)
    {
        Harness h (Layout::mono, sampleRate);
        h.set ("haunt", 1.0f);

        for (const auto& [id, value] : settings)
            h.set (id, value);

        const auto block = 512;
        const auto recordBlocks = (int) std::ceil (sampleRate / block);
        h.runFrames (recordBlocks, recorded);
        h.set ("seance", seance);

        // The latency and the frozen smoothing (a few dozen frames) pass before measuring.
        const auto offset = h.samplesProcessed;
        const SignalFn shifted = [&] (int c, juce::int64 t) { return live (c, t - offset); };
        h.runFrames (60, shifted);

        std::vector<float> out;

        while ((double) out.size() < seconds * sampleRate)
        {
            const auto buffer = h.run (block, shifted);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + block);
        }

        return out;
    }

    /** The frequency of the strongest peak within +-range Hz of `near`, to a small part of a Hz. */
    double peakFrequency (const std::vector<float>& signal, double sampleRate, double near, double range)
    {
        // A Hann-windowed second or more, zero-padded four times, with a parabola through the log
        // magnitudes of the highest bin and its neighbours.
        const auto length = (int) juce::nextPowerOfTwo ((int) sampleRate);
        const auto order = juce::roundToInt (std::log2 (length)) + 2;
        const auto size = 1 << order;
        EXPECT_GE ((int) signal.size(), length);

        std::vector<float> work ((size_t) size * 2, 0.0f);

        for (int n = 0; n < length; ++n)
            work[(size_t) n] = signal[(size_t) n] * (float) (0.5 - 0.5 * std::cos (twoPi * n / length));

        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (work.data());

        const auto binHz = sampleRate / size;
        const auto low = (int) ((near - range) / binHz);
        const auto high = (int) ((near + range) / binHz);
        auto best = low;

        for (int k = low; k <= high; ++k)
            if (work[(size_t) k] > work[(size_t) best])
                best = k;

        const auto a = std::log (work[(size_t) best - 1] + 1.0e-30);
        const auto b = std::log (work[(size_t) best] + 1.0e-30);
        const auto c = std::log (work[(size_t) best + 1] + 1.0e-30);
        const auto shift = 0.5 * (a - c) / (a - 2.0 * b + c);
        return ((double) best + shift) * binHz;
    }

    double autocorrelation (const std::vector<float>& x, int lag)
    {
        double product = 0.0, energy = 0.0;

        for (size_t n = 0; n + (size_t) lag < x.size(); ++n)
        {
            product += (double) x[n] * x[n + (size_t) lag];
            energy += (double) x[n] * x[n];
        }

        return product / energy;
    }

    double mean (const std::vector<float>& x)
    {
        double sum = 0.0;

        for (auto v : x)
            sum += v;

        return sum / (double) x.size();
    }

    struct PitchCase
    {
        const char* name;
        std::vector<double> frequencies;
    };

    void PrintTo (const PitchCase& tone, std::ostream* os) { *os << tone.name; }
}

//==============================================================================
class FrozenPitch : public testing::TestWithParam<std::tuple<double, PitchCase>> {};

TEST_P (FrozenPitch, EveryPartialKeepsItsFrequency)
{
    const auto [sampleRate, tone] = GetParam();
    const auto out = renderFrozen (sampleRate, tones (tone.frequencies, sampleRate), silence, {});

    for (auto f : tone.frequencies)
    {
        // Within two bins of 0 Hz a partial shares its bins with its own mirror image, whose
        // rotation leaks into the recorded phase steps: at 96 kHz a 65 Hz bass lands within 2 Hz.
        const auto twoBins = 2.0 * sampleRate / 2048.0;
        EXPECT_NEAR (peakFrequency (out, sampleRate, f, 15.0), f, f < twoBins ? 2.0 : 0.5) << f << " Hz";
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, FrozenPitch, testing::Combine (
    testing::Values (44100.0, 48000.0, 96000.0),
    testing::Values (PitchCase { "A440", { 440.0 } },
                     PitchCase { "BassC2", { 65.41 } },
                     PitchCase { "ChordBetweenBins", { 220.0, 369.99, 659.26 } })),
    [] (const auto& testInfo)
    {
        return std::get<1> (testInfo.param).name + std::to_string ((int) std::get<0> (testInfo.param));
    });

TEST (FrozenPitch, TheFrozenToneDoesNotLoopAtTheHop)
{
    // A frozen frame repeated every hop would make the output periodic at 512 samples.
    const auto out = renderFrozen (44100.0, tones ({ 440.0 }, 44100.0), silence, {});
    EXPECT_LT (autocorrelation (out, 512), 0.99);
}

TEST (FrozenPitch, TheWobbleScrubsWithoutBendingASteadyTone)
{
    for (const auto shape : { 0.0f, 1.0f, 2.0f })
    {
        const auto out = renderFrozen (44100.0, tones ({ 440.0 }, 44100.0), silence,
                                       { { "release", 3.0f }, { "wobbleShape", shape } });
        EXPECT_NEAR (peakFrequency (out, 44100.0, 440.0, 15.0), 440.0, 1.0) << "shape " << shape;
    }
}

TEST (FrozenPitch, HauntImposesTheFrozenPitchOnNoise)
{
    const SignalFn liveNoise = [] (int c, juce::int64 t) { return noise (5, c, t, 0.3f); };

    for (const auto sampleRate : { 44100.0, 48000.0, 96000.0 })
    {
        const auto out = renderFrozen (sampleRate, tones ({ 440.0 }, sampleRate), liveNoise, { { "haunt", 0.9f } });
        const auto cents = 1200.0 * std::log2 (peakFrequency (out, sampleRate, 440.0, 30.0) / 440.0);
        EXPECT_NEAR (cents, 0.0, 5.0) << sampleRate << " Hz";
    }
}

//==============================================================================
TEST (FrozenDc, TheHeldSpectrumAddsNoOffset)
{
    // Kicks (a falling sine burst with a one-sided click), hats and an off-centre bass: frames
    // of it carry DC, which a held spectrum would otherwise keep under the frozen sound.
    constexpr double rate = 44100.0;
    const SignalFn drumsAndBass = [] (int c, juce::int64 t)
    {
        const auto inBeat = (double) (t % 11025) / rate;
        const auto kick = std::exp (-inBeat * 18.0) * std::sin (twoPi * (50.0 * inBeat + 40.0 * (1.0 - std::exp (-inBeat * 30.0)) / 30.0));
        const auto click = inBeat < 0.004 ? 0.3 : 0.0;
        const auto hat = (t % 5512) < 800 ? (double) noise (9, c, t, 0.15f) : 0.0;
        const auto bassPhase = std::fmod (55.0 * (double) t / rate, 1.0);
        const auto bass = 0.25 * (bassPhase < 0.3 ? 1.0 : -0.43);
        return (float) (0.6 * kick + click + hat + bass);
    };

    for (const auto seance : { 0.05f, 0.3f, 0.5f, 0.7f, 0.95f })
    {
        const auto out = renderFrozen (rate, drumsAndBass, drumsAndBass, {}, seance, 2.0);

        // The input's own DC over the same span (its pattern repeats every quarter second).
        std::vector<float> input (out.size());

        for (size_t n = 0; n < input.size(); ++n)
            input[n] = drumsAndBass (0, (juce::int64) n);

        EXPECT_LE (std::abs (mean (out)), std::abs (mean (input)) + 1.0e-4) << "Freeze " << seance;
    }
}

TEST (FrozenPitch, AFrozenToneKeepsItsPitchWhenTheStateIsRestoredAtAnotherRate)
{
    struct RateChange { double from, to; };

    for (const auto change : { RateChange { 48000.0, 44100.0 }, RateChange { 44100.0, 96000.0 } })
    {
        Harness original (Layout::mono, change.from);
        original.set ("haunt", 1.0f);
        original.runFrames ((int) std::ceil (change.from / 512.0), tones ({ 440.0 }, change.from));
        original.set ("seance", 0.5f);
        original.runFrames (2, silence);
        juce::MemoryBlock block;
        original.processor.getStateInformation (block);

        Harness restored (Layout::mono, change.to);
        restored.processor.setStateInformation (block.getData(), (int) block.getSize());
        restored.runFrames (60, silence);

        std::vector<float> out;

        while ((double) out.size() < 1.6 * change.to)
        {
            const auto buffer = restored.run (512, silence);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }

        const auto pitch = peakFrequency (out, change.to, 440.0, 15.0);
        RecordProperty ("pitch" + std::to_string ((int) change.from) + "to" + std::to_string ((int) change.to), std::to_string (pitch));
        EXPECT_NEAR (pitch, 440.0, 0.5) << change.from << " Hz to " << change.to << " Hz";
    }
}
