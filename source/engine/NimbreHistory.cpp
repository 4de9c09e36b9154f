/*
 * Drives the frozen nimbre spectrum frame by frame. fromBlock turns block parameters into a bar
 * length, wobble period and shape, and push records live spectra into the rings. While frozen,
 * scrubAndRebuild glides a scrub position toward a target set by seance plus wobble and rebuilds
 * the spectrum from four rows around it; with a single row, advanceHeldPhases only turns the
 * phases.
 */
#include "NimbreHistory.h"

#include "VectorKernels.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

using namespace EngineConstants;

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float pi = juce::MathConstants<float>::pi;

    int computeBarFrames (float sampleRate, float hostBpm) noexcept
    {
        // Example: 48000 Hz at 120 bpm gives 48000 * 4 * 60 / 120 / 512 = 187.5, stored as 187
        // frames; the result stays within 1 to 512.
        const auto bpm = hostBpm >= 20.0f ? hostBpm : 20.0f;    // also catches NaN
        const auto frames = sampleRate * 4.0f * 60.0f / bpm / (float) hopSize;
        return (int) juce::jlimit (1.0f, (float) historyRows, frames);
    }

    float computeWobblePeriod (const BlockSettings& s, int barFrames) noexcept
    {
        // Mode above 0.5 takes a free period in milliseconds; otherwise the rounded `release`
        // value picks a fraction of a bar.
        if (s.wobbleMode > 0.5f)
        {
            if (! (s.wobbleFreeMs >= 1.0f))
                return 0.0f;

            const auto period = juce::jmin (s.wobbleFreeMs / 1000.0f * s.sampleRate / (float) hopSize,
                                            (float) historyRows);
            // Example: 250 ms at 48000 Hz gives 0.25 * 48000 / 512 = 23.4 frames; free periods
            // stay within 2 to 512 frames.
            return period < 2.0f ? 2.0f : period;
        }

        const auto division = (int) (s.release + 0.5f);

        if (division < 1)
            return 0.0f;

        // Division 7 or above is one bar and each step down halves it: at 172 bar frames, division
        // 5 gives 43 frames and division 1 gives 2.7.
        return (float) barFrames / std::exp2 ((float) (7 - juce::jmin (division, 7)));
    }

    /** Offset in frames for a phase in [0, 2pi]; swings through +-A, A = half a period. */
    float wobbleShapeValue (int shape, float phase, float amplitude) noexcept
    {
        const auto y = phase / twoPi;

        switch (shape)
        {
            // Shape 2 falls from +A to -A over a period, shape 1 rises from -A to +A, and the
            // triangle starts at -A, reaches +A half way and returns.
            case 2:  return (1.0f - 2.0f * y) * amplitude;
            case 1:  return (2.0f * y - 1.0f) * amplitude;
            default: return (1.0f - 4.0f * std::abs (y - 0.5f)) * amplitude;
        }
    }

    /** The weighted circular mean of the four rows' phases, into the nimbre phases. */
    void circularMean (ChannelSpectral& channel, const int (&rows)[4], const float (&weights)[4],
                       NimbreHistory::RebuildScratch& scratch) noexcept
    {
        auto* sineSum = scratch.sineSum.data();
        auto* cosineSum = scratch.cosineSum.data();
        std::fill (sineSum, sineSum + numBins, 0.0f);
        std::fill (cosineSum, cosineSum + numBins, 0.0f);

        const auto& kernels = VectorKernelSets::active();

        for (int k = 0; k < 4; ++k)
        {
            kernels.sinCos (channel.historyPhase[(size_t) rows[k]], scratch.sine.data(), scratch.cosine.data(), numBins);

            for (size_t b = 0; b < (size_t) numBins; ++b)
            {
                sineSum[b] += weights[k] * scratch.sine[b];
                cosineSum[b] += weights[k] * scratch.cosine[b];
            }
        }

        // Summing unit vectors instead of angles keeps phases on either side of +-pi from
        // averaging to about 0.
        kernels.atan2 (sineSum, cosineSum, channel.nimbrePhase.data(), numBins);
    }

    /** Bin b's turn over one hop of 512 samples at 2048 points: b * pi / 2, in radians. */
    const auto binCentreTurns = []
    {
        std::array<float, numBins> turns {};

        for (int b = 0; b < numBins; ++b)
            turns[(size_t) b] = (float) b * twoPi * 0.25f;

        return turns;
    }();

    float advanceWobble (ChannelSpectral& channel, const ScrubSettings& settings) noexcept
    {
        // A period of 0.5 frames or less, or NaN, means no wobble, and the phase resets so a later
        // wobble starts from 0.
        if (! (settings.wobblePeriod > 0.5f))
        {
            channel.wobblePhase = 0.0f;
            return 0.0f;
        }

        channel.wobblePhase += twoPi / settings.wobblePeriod;

        while (channel.wobblePhase > twoPi)
            channel.wobblePhase -= twoPi;

        return wobbleShapeValue (settings.shape, channel.wobblePhase, 0.5f * settings.wobblePeriod);
    }
}

ScrubSettings ScrubSettings::fromBlock (const BlockSettings& s) noexcept
{
    ScrubSettings result;
    result.barFrames = computeBarFrames (s.sampleRate, s.hostBpm);
    result.wobblePeriod = computeWobblePeriod (s, result.barFrames);
    result.shape = juce::jlimit (0, 2, (int) (s.wobbleShape + 0.5f));
    result.seance = s.seance;
    result.frozen = s.seance > 0.01f;
    return result;
}

void NimbreHistory::captureFrom (ChannelSpectral& channel, const float* bins) noexcept
{
    VectorKernelSets::active().polar (bins, channel.nimbreMag.data(), channel.nimbrePhase.data(), numBins);
    channel.hasNimbre = true;
}

void NimbreHistory::push (ChannelSpectral& channel) noexcept
{
    const auto row = (size_t) channel.historyWritePos;

    std::copy (channel.nimbreMag.begin(), channel.nimbreMag.end(), channel.historyMag[row]);
    std::copy (channel.nimbrePhase.begin(), channel.nimbrePhase.end(), channel.historyPhase[row]);

    // The count stops at 512 while the write position keeps wrapping, so once full each push
    // overwrites the oldest row.
    channel.historyWritePos = (channel.historyWritePos + 1) % historyRows;

    if (channel.historyCount < historyRows)
        ++channel.historyCount;
}

void NimbreHistory::scrubAndRebuild (ChannelSpectral& channel, const ScrubSettings& settings, RebuildScratch& scratch) noexcept
{
    // An invalid scrub makes the next frozen frame jump straight to its target and restart its
    // phases from the circular mean.
    if (! settings.frozen || channel.historyCount < 2)
    {
        channel.scrubPosValid = false;
        return;
    }

    const auto span = juce::jmin (settings.barFrames, channel.historyCount);
    const auto retained = juce::jmin (channel.historyCount, historyRows);
    const auto lastPosition = (float) (retained - 1);

    const auto wobble = advanceWobble (channel, settings);
    // Example: span 172 at seance 0.5 with no wobble gives 171 * 0.5 = 85.5; the wobble swings
    // around that, clamped to the retained rows.
    const auto target = juce::jlimit (0.0f, lastPosition,
                                      (float) juce::jmax (span - 1, 1) * settings.seance + wobble);

    const auto startsScrubbing = ! channel.scrubPosValid;

    if (startsScrubbing)
    {
        channel.scrubPos = target;
        channel.scrubPosValid = true;
    }
    else
    {
        // Each frame the position covers a quarter of the distance left to the target.
        channel.scrubPos = channel.scrubPos + 0.25f * (target - channel.scrubPos);
    }

    channel.wobbleOffset = span >= 2 ? wobble / (float) (span - 1) : 0.0f;

    // At d = 0 the weights are 1/6, 4/6, 1/6 and 0, so the result blends three rows centred on row
    // i; the four always sum to 1.
    const auto p = juce::jlimit (0.0f, lastPosition, channel.scrubPos);
    const auto i = (int) std::floor (p);
    const auto d = p - (float) i;
    const auto d2 = d * d;
    const auto d3 = d2 * d;

    // Uniform cubic B-spline over the rows at positions i - 1 to i + 2.
    const float weights[4] = { (1.0f - 3.0f * d + 3.0f * d2 - d3) / 6.0f,
                               (4.0f - 6.0f * d2 + 3.0f * d3) / 6.0f,
                               (1.0f + 3.0f * d + 3.0f * d2 - 3.0f * d3) / 6.0f,
                               d3 / 6.0f };

    // Position 0 is the oldest retained row; positions wrap around the retained frames.
    const auto base = (channel.historyWritePos - retained + historyRows) % historyRows;
    // Example: with 300 rows and the write position at 300, base is 0, and at p = 0 the row before
    // position 0 wraps to position 299, the newest.
    int rows[4];
    const float* mags[4];

    for (int k = 0; k < 4; ++k)
    {
        const auto r = (((i - 1 + k) % retained) + retained) % retained;
        rows[k] = (base + r) % historyRows;
        mags[k] = channel.historyMag[(size_t) rows[k]];
    }

    auto* mag = channel.nimbreMag.data();

    for (int b = 0; b < numBins; ++b)
        mag[b] = weights[0] * mags[0][b] + weights[1] * mags[1][b] + weights[2] * mags[2][b] + weights[3] * mags[3][b];

    // Phases follow the recorded sound: each frame a partial turns by what it turned between the
    // two recorded rows at the position, so it keeps its own frequency. A fresh scrub starts from
    // the rows' weighted circular mean.
    if (startsScrubbing)
        circularMean (channel, rows, weights, scratch);

    // Capping at retained - 2 keeps `after` within the retained rows, so at the last position the
    // step is the one between the two newest rows.
    const auto stepFrom = std::min (i, retained - 2);
    const auto* before = channel.historyPhase[(size_t) ((base + stepFrom) % historyRows)];
    const auto* after = channel.historyPhase[(size_t) ((base + stepFrom + 1) % historyRows)];
    auto* step = scratch.phaseStep.data();

    for (size_t b = 0; b < (size_t) numBins; ++b)
        step[b] = after[b] - before[b];

    PhaseLocking::advance (mag, step, after, channel.nimbrePhase.data(), scratch.locking);

    channel.hasNimbre = true;
}

void NimbreHistory::advanceHeldPhases (ChannelSpectral& channel, const ScrubSettings& settings) noexcept
{
    // With two or more rows scrubAndRebuild owns the phases, so only a single held spectrum turns
    // here.
    if (! settings.frozen || ! channel.hasNimbre || channel.historyCount >= 2)
        return;

    // Bin 1 turns a quarter circle per hop, bin 2 half of one and bin 4 a whole one.
    VectorKernelSets::active().rotatePhases (channel.nimbrePhase.data(), binCentreTurns.data(), numBins);
}
