#pragma once

#include <juce_core/juce_core.h>

#include <cmath>
#include <vector>

/** What a listener would measure on rendered output: a tone's level, the largest step. */
namespace SignalMeasures
{
    /**
        Level of a sine of `frequency` Hz in samples `from` to `from + length - 1`, in decibels
        relative to full scale, through a Blackman-Harris window (sidelobes below -92 dB).
    */
    inline double toneLevelDb (const float* x, int from, int length, double frequency, double sampleRate)
    {
        double re = 0.0, im = 0.0, windowSum = 0.0;

        for (int i = 0; i < length; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * i / (length - 1);
            const auto w = 0.35875 - 0.48829 * std::cos (phase) + 0.14128 * std::cos (2 * phase) - 0.01168 * std::cos (3 * phase);
            const auto angle = juce::MathConstants<double>::twoPi * frequency * i / sampleRate;
            re += w * x[from + i] * std::cos (angle);
            im += w * x[from + i] * std::sin (angle);
            windowSum += w;
        }

        return 20.0 * std::log10 (2.0 * std::sqrt (re * re + im * im) / windowSum + 1.0e-30);
    }

    /**
        How far a partial of `frequency` Hz stands out of the noise around it in samples `from`
        to `from + length - 1`: its level over the mean power from 3 % to 8 % either side of it
        (twenty points), in dB.
    */
    inline double toneOverNoiseDb (const float* x, int from, int length, double frequency, double sampleRate)
    {
        double noisePower = 0.0;

        for (int i = 0; i < 10; ++i)
            for (const auto side : { -1.0, 1.0 })
                noisePower += std::pow (10.0, toneLevelDb (x, from, length, frequency * (1.0 + side * (0.03 + 0.005 * i)), sampleRate) / 10.0) / 20.0;

        return toneLevelDb (x, from, length, frequency, sampleRate) - 10.0 * std::log10 (noisePower);
    }

    /** The largest difference between neighbouring samples from `from` to `to` - 1. */
    inline float largestStep (const float* x, int from, int to)
    {
        float largest = 0.0f;

        for (int t = juce::jmax (1, from); t < to; ++t)
            largest = juce::jmax (largest, std::abs (x[t] - x[t - 1]));

        return largest;
    }
}
