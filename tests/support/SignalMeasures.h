#pragma once

#include <juce_core/juce_core.h>
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <vector>

/** What a listener would measure on rendered output: a tone's level, its spectrum, the largest step. */
namespace SignalMeasures
{
    /**
        The power spectrum of about a second of sound: the first power of two of samples at least
        a second long from `from`, through a Blackman-Harris window (sidelobes below -92 dB), zero-padded
        four times so that peaks can be read to a small part of a hertz.
    */
    struct Spectrum
    {
        Spectrum (const float* x, int from, double rate) : sampleRate (rate)
        {
            const auto length = juce::nextPowerOfTwo ((int) rate);
            const auto order = juce::roundToInt (std::log2 (length)) + 2;
            const auto size = 1 << order;
            std::vector<float> work ((size_t) size * 2, 0.0f);

            for (int i = 0; i < length; ++i)
            {
                const auto phase = juce::MathConstants<double>::twoPi * i / (length - 1);
                const auto w = 0.35875 - 0.48829 * std::cos (phase) + 0.14128 * std::cos (2 * phase) - 0.01168 * std::cos (3 * phase);
                work[(size_t) i] = (float) w * x[from + i];
            }

            juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (work.data());
            power.resize ((size_t) size / 2 + 1);

            for (size_t k = 0; k < power.size(); ++k)
                power[k] = (double) work[k] * work[k];

            binHz = rate / size;
        }

        /** Samples the spectrum reads from its start: a second or a little more. */
        static int lengthAt (double rate) { return juce::nextPowerOfTwo ((int) rate); }

        /** The energy more than `halfWidth` Hz from every one of `partials`, in dB of the whole. */
        double outsideDb (const std::vector<double>& partials, double halfWidth) const
        {
            double total = 0.0, outside = 0.0;

            for (size_t k = 1; k < power.size(); ++k)
            {
                const auto f = (double) k * binHz;
                const auto near = std::any_of (partials.begin(), partials.end(), [&] (double p) { return std::abs (f - p) <= halfWidth; });
                total += power[k];
                outside += near ? 0.0 : power[k];
            }

            return 10.0 * std::log10 (outside / total + 1.0e-30);
        }

        /** The highest peak between `low` and `high` Hz: its height in dB and its frequency. */
        std::pair<double, double> peak (double low, double high) const
        {
            auto best = (size_t) std::ceil (low / binHz);

            for (auto k = best; k <= (size_t) (high / binHz); ++k)
                if (power[k] > power[best])
                    best = k;

            // A parabola through the log powers of the highest bin and its neighbours.
            const auto a = std::log (power[best - 1] + 1.0e-300);
            const auto b = std::log (power[best] + 1.0e-300);
            const auto c = std::log (power[best + 1] + 1.0e-300);
            const auto shift = 0.5 * (a - c) / (a - 2.0 * b + c);
            return { 10.0 * std::log10 (power[best] + 1.0e-300), ((double) best + shift) * binHz };
        }

        double sampleRate;
        double binHz = 1.0;
        std::vector<double> power;
    };

    /** The RMS level of samples `from` to `from + length - 1`, in decibels of a full-scale sine's. */
    inline double rmsDb (const float* x, int from, int length)
    {
        double sum = 0.0;

        for (int i = from; i < from + length; ++i)
            sum += (double) x[i] * x[i];

        return 10.0 * std::log10 (2.0 * sum / length + 1.0e-30);
    }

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
