#pragma once

#include "EngineConstants.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cmath>

/**
    The Hann window that shapes every frame before the forward transform and after the inverse
    one: w[n] = 0.5 - 0.5 cos (2 pi n / 2047), scaled so the table sums to 2048.

    The cosine is evaluated in double and rounded once, so the table holds the same floats on every
    platform: the C libraries' float cosines differ in the last place, and a frozen sound adds up
    phase steps frame after frame, which lets any such difference grow.
*/
class AnalysisWindow
{
public:
    AnalysisWindow() noexcept
    {
        constexpr auto size = EngineConstants::fftSize;
        constexpr auto pi = juce::MathConstants<float>::pi;

        for (int n = 0; n < size; ++n)
        {
            // The angle is formed in single precision, as the framework's window tables form it.
            const auto angle = (float) (2 * n) * pi / (float) (size - 1);
            table[(size_t) n] = (float) (0.5 - 0.5 * std::cos ((double) angle));
        }

        float sum = 0.0f;

        for (auto w : table)
            sum += w;

        juce::FloatVectorOperations::multiply (table.data(), (float) size / sum, size);
    }

    /** Multiplies one frame of fftSize samples by the window, in place. */
    void apply (float* frame) const noexcept
    {
        juce::FloatVectorOperations::multiply (frame, table.data(), EngineConstants::fftSize);
    }

    const std::array<float, EngineConstants::fftSize>& getTable() const noexcept { return table; }

private:
    std::array<float, EngineConstants::fftSize> table {};
};
