/*
 * Screens and converts a held sound's source samples. isValid checks restored material, and
 * conformedTo maps it to the engine's channels and rate, resampling through libsamplerate,
 * recounting the rows the new length holds and fitting each channel to that length.
 */
#include "HeldMaterial.h"

#include "EngineConstants.h"
#include "SourceRecording.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

using namespace EngineConstants;

namespace
{
    // The output has room for ceil (size * ratio) plus 16 frames and is cut to the count
    // src_simple reports, so a failed conversion gives an empty result.
    std::vector<float> resample (const std::vector<float>& samples, double ratio)
    {
        std::vector<float> result ((size_t) std::ceil ((double) samples.size() * ratio) + 16, 0.0f);

        SRC_DATA data {};
        data.data_in = samples.data();
        data.input_frames = (long) samples.size();
        data.data_out = result.data();
        data.output_frames = (long) result.size();
        data.src_ratio = ratio;

        if (src_simple (&data, SRC_SINC_BEST_QUALITY, 1) != 0)
            data.output_frames_gen = 0;

        result.resize ((size_t) data.output_frames_gen);
        return result;
    }

    /** Whole rows in `count` samples, 1 to historyRows (a shorter sound is padded to one frame). */
    int rowsIn (size_t count) noexcept
    {
        // Example: 2048 samples give 1 row, 3584 give (3584 - 2048) / 512 + 1 = 4, and anything
        // from 2048 + 511 * 512 samples on stays at 512 rows.
        if (count < (size_t) fftSize)
            return 1;

        return (int) std::min<size_t> ((count - (size_t) fftSize) / (size_t) hopSize + 1, (size_t) historyRows);
    }

    /** `samples` cut or padded to `length`: the oldest samples stay, a pad goes before them. */
    void fitToLength (std::vector<float>& samples, size_t length)
    {
        // Cutting with resize drops the newest samples, which is how rows past the history's end
        // fall away.
        if (samples.size() < length)
            samples.insert (samples.begin(), length - samples.size(), 0.0f);
        else
            samples.resize (length);
    }
}

bool HeldMaterial::isValid() const noexcept
{
    // A negated range test, so that a NaN rate fails; the sample test below rejects NaN the same
    // way.
    if (! (sampleRate >= lowestRate && sampleRate <= highestRate))
        return false;

    if (rows < 1 || rows > historyRows || channels.empty() || (int) channels.size() > maxChannels)
        return false;

    const auto length = (size_t) SourceRecording::samplesForRows (rows);

    for (const auto& channel : channels)
    {
        if (channel.size() != length)
            return false;

        for (auto sample : channel)
            if (! (std::abs (sample) <= inputLimit))
                return false;
    }

    return true;
}

HeldMaterial HeldMaterial::conformedTo (int numChannels, double rate) const
{
    HeldMaterial result;
    result.sampleRate = rate;

    if (channels.empty() || numChannels < 1)
        return result;

    std::vector<std::vector<float>> mixed;

    // Only the first two channels are averaged into the mono result.
    if (numChannels == 1 && channels.size() > 1)
    {
        mixed.push_back (channels[0]);

        for (size_t i = 0; i < mixed[0].size(); ++i)
            mixed[0][i] = (channels[0][i] + channels[1][i]) * 0.5f;
    }
    else
    {
        for (int c = 0; c < numChannels; ++c)
            mixed.push_back (channels[std::min ((size_t) c, channels.size() - 1)]);
    }

    // At the recorded rate rows and samples pass through unchanged, without the clamp below.
    if (rate == sampleRate)
    {
        result.rows = rows;
        result.channels = std::move (mixed);
        return result;
    }

    for (auto& channel : mixed)
        channel = resample (channel, rate / sampleRate);

    result.rows = rowsIn (mixed[0].size());

    for (auto& channel : mixed)
    {
        fitToLength (channel, (size_t) SourceRecording::samplesForRows (result.rows));

        // The sinc's ripple may overshoot a full-scale sound a little: keep within the input limit.
        for (auto& sample : channel)
            sample = std::clamp (sample, -inputLimit, inputLimit);
    }

    result.channels = std::move (mixed);
    return result;
}
