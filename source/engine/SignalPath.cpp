/*
 * Gain helpers and a per-channel ring buffer that the bypassed path plays back. decibelsToGain
 * gives the gain that applyGainRamp scales channels by, either as one steady factor or as a linear
 * ramp across the block. BypassDelay keeps one line of bypassLineSize samples per channel and a
 * single writePos shared by every line. write copies the raw input in, playBack swaps the block
 * with the line at writePos, and peek reads those same samples without moving. Both write and
 * playBack advance writePos by the block length, so they stay in step whichever path a block
 * takes.
 */
#include "SignalPath.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
    /** Equal within single-precision tolerance, as the framework compares gains. */
    bool approximatelyEqual (float a, float b) noexcept
    {
        // The absolute test catches differences too small to compare relatively; otherwise the
        // difference may be at most one epsilon of the larger magnitude.
        const auto difference = std::abs (a - b);
        return difference <= std::numeric_limits<float>::min()
            || difference <= std::numeric_limits<float>::epsilon() * juce::jmax (std::abs (a), std::abs (b));
    }
}

float SignalPath::decibelsToGain (float decibels) noexcept
{
    // In double and rounded once, so every platform's C library gives the same gain.
    return (float) std::pow (10.0, (double) decibels / 20.0);
}

void SignalPath::applyGainRamp (juce::AudioBuffer<float>& buffer, int numChannels, float startGain, float endGain) noexcept
{
    const auto numSamples = buffer.getNumSamples();

    // A buffer flagged as cleared holds zeros, so scaling it would change nothing.
    if ((startGain == 1.0f && endGain == 1.0f) || numChannels <= 0 || buffer.hasBeenCleared())
        return;

    // Ends that are nearly equal count as a steady gain and use one vector pass per channel
    // instead of a per-sample ramp.
    if (approximatelyEqual (startGain, endGain))
    {
        if (approximatelyEqual (startGain, 1.0f))
            return;

        for (int c = 0; c < numChannels; ++c)
        {
            // Clearing writes exact zeros even where a sample is not finite, which multiplying by
            // 0 would keep.
            if (approximatelyEqual (startGain, 0.0f))
                juce::FloatVectorOperations::clear (buffer.getWritePointer (c), numSamples);
            else
                juce::FloatVectorOperations::multiply (buffer.getWritePointer (c), startGain, numSamples);
        }

        return;
    }

    // The gain at sample k is startGain + k * increment, so endGain itself is never reached in
    // this block. For example, 4 samples from 0 to 1 give 0, 0.25, 0.5 and 0.75. With 0 samples
    // the increment is not finite, but the loop below then never runs.
    const auto increment = (endGain - startGain) / (float) numSamples;

    for (int c = 0; c < numChannels; ++c)
    {
        auto* samples = buffer.getWritePointer (c);

        for (int k = 0; k < numSamples; ++k)
            samples[k] *= startGain + (float) k * increment;
    }
}

void BypassDelay::prepare (int numLines)
{
    // A negative count gives no lines, and write, playBack and peek then do nothing with them.
    lines.resize ((size_t) juce::jmax (0, numLines));

    for (auto& line : lines)
        line.assign ((size_t) EngineConstants::bypassLineSize, 0.0f);

    writePos = 0;
}

void BypassDelay::write (const juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    if (lines.empty())
        return;

    constexpr auto size = EngineConstants::bypassLineSize;
    const auto numSamples = buffer.getNumSamples();
    const auto numLines = juce::jmin ((int) lines.size(), numChannels);

    for (int c = 0; c < numLines; ++c)
    {
        const auto* in = buffer.getReadPointer (c);
        auto* line = lines[(size_t) c].data();

        // At most the newest `size` samples matter, written in runs up to the end of the line.
        const auto skipped = juce::jmax (0, numSamples - size);
        // The sum is taken in 64 bits. For example, with a line of 1000, a block of 1500 and
        // writePos 200, skipped is 500 and pos is 700. Samples 500..799 land at 700..999, samples
        // 800..1499 land at 0..699, and writePos ends at 700.
        auto pos = (int) ((writePos + (juce::int64) skipped) % size);

        for (int i = skipped; i < numSamples;)
        {
            const auto run = juce::jmin (numSamples - i, size - pos);
            std::copy (in + i, in + i + run, line + pos);
            i += run;
            pos = pos + run == size ? 0 : pos + run;
        }
    }

    // Advanced once after all channels, so every line is written from the same position.
    writePos = (int) ((writePos + (juce::int64) numSamples) % size);
}

void BypassDelay::playBack (juce::AudioBuffer<float>& buffer, int totalOutputChannels) noexcept
{
    constexpr auto size = EngineConstants::bypassLineSize;
    const auto numLines = juce::jmin ((int) lines.size(), totalOutputChannels, buffer.getNumChannels());

    if (numLines < 1)
        return;

    const auto numSamples = buffer.getNumSamples();

    for (int c = 0; c < numLines; ++c)
    {
        auto* samples = buffer.getWritePointer (c);
        auto* line = lines[(size_t) c].data();
        auto pos = writePos;

        for (int i = 0; i < numSamples; ++i)
        {
            // The output gets the sample written one full line earlier, and the line keeps the
            // current input, so recording goes on while bypassed.
            std::swap (samples[i], line[pos]);
            pos = pos + 1 == size ? 0 : pos + 1;
        }
    }

    writePos = (int) ((writePos + (juce::int64) numSamples) % size);

    // Output channels with no line would otherwise keep their raw input undelayed.
    for (int c = numLines; c < juce::jmin (totalOutputChannels, buffer.getNumChannels()); ++c)
        buffer.clear (c, 0, numSamples);
}

void BypassDelay::peek (juce::AudioBuffer<float>& destination, int numChannels, int numSamples) const noexcept
{
    constexpr auto size = EngineConstants::bypassLineSize;
    jassert (numSamples <= size);

    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = destination.getWritePointer (c);

        if (c >= (int) lines.size())
        {
            juce::FloatVectorOperations::clear (out, numSamples);
            continue;
        }

        const auto* line = lines[(size_t) c].data();
        // The read is split in two at the end of the line; numSamples at most size keeps the
        // second copy within it.
        const auto firstRun = juce::jmin (numSamples, size - writePos);
        std::copy (line + writePos, line + writePos + firstRun, out);
        std::copy (line, line + numSamples - firstRun, out + firstRun);
    }
}
