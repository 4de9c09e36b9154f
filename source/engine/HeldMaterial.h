#pragma once

#include <vector>

/**
    A frozen sound as the source samples of its history rows: per channel, the frame of the
    oldest row and the new hop of every later row (SourceRecording::samplesForRows (rows)
    samples), at the sample rate they were recorded at. This is what a saved state carries, so
    that the rows can be analysed again on restore, at any rate.
*/
struct HeldMaterial
{
    double sampleRate = 0.0;
    int rows = 0;
    std::vector<std::vector<float>> channels;

    /** Lowest and highest recorded rate a restore accepts, in Hz. */
    static constexpr double lowestRate = 8000.0;
    static constexpr double highestRate = 384000.0;

    /** Most channels a restore accepts: the plug-in runs mono or stereo. */
    static constexpr int maxChannels = 2;

    /** True when the material can be analysed: a rate within range, 1 to historyRows rows,
        1 to maxChannels channels of the right length, every sample finite and within the
        engine's input limit. */
    bool isValid() const noexcept;

    /**
        The same sound for `numChannels` channels at `rate`: a mono sound feeds every channel,
        a stereo one played mono is (left + right) / 2; at another rate the samples are
        resampled (libsamplerate, best sinc quality), so every pitch stays. Rows that no longer
        fit the history are dropped from the newest end, so the frozen position, counted from
        the oldest row, stays where it was in time.
    */
    HeldMaterial conformedTo (int numChannels, double rate) const;
};
