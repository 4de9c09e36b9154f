/*
 * Samples enter through process(), which writes each channel's queue from position 1536, so each
 * channel runs frame() once every 512 samples. frame() windows and transforms the queue. It
 * records or scrubs a history of held spectra, shapes the live magnitudes toward the held ones,
 * and resynthesises with blended phases. It then overlap-adds the result, whose first 512 samples
 * become the channel's next output block. The block's parameters, the frozen and sidechain flags
 * and the transform buffers are Model members shared by all channels. process() sets them before
 * any frame runs, and every frame() rewrites the buffers it reads.
 */
#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <cmath>
#include <vector>

/**
    A plain scalar model of the wet path: analysis queue, frame routine (capture, scrub and
    rebuild, phase advance, morphing, resynthesis, display curves) and overlap-add, written for
    clarity, one formula per line, in single precision. Gains are 0 dB and the mix fully wet, so
    its output is what the processor must emit sample for sample.
*/
namespace hollowmere::reference
{
    // Four frames overlap at any sample (2048 / 512), the forward transform yields 2048 / 2 + 1
    // bins, and the spectrum history keeps up to 512 frames.
    constexpr int frameSize = 2048;
    constexpr int hop = 512;
    constexpr int bins = 1025;
    constexpr int rows = 512;
    constexpr float pi = juce::MathConstants<float>::pi;
    constexpr float twoPi = juce::MathConstants<float>::twoPi;

    /** One block's parameter values in real units, plus the tempo and the sample rate. */
    struct Params
    {
        float haunt = 0.5f, drift = 0.0f, warp = 0.0f, whisper = 0.0f, source = 0.0f, seance = 0.0f;
        float release = 0.0f, wobbleShape = 0.0f, wobbleMode = 0.0f, wobbleFreeMs = 250.0f;
        float bpm = 120.0f;
        float sampleRate = 44100.0f;
    };

    // Frames of 512 samples in one bar of four beats. For example, at 44100 Hz and 120 bpm it is
    // 44100 × 240 / 120 / 512 ≈ 172.3, truncated to 172.
    inline int barFrames (const Params& p)
    {
        // NaN or a tempo below 20 bpm counts as 20, so the division stays finite.
        const float bpm = (std::isnan (p.bpm) || p.bpm < 20.0f) ? 20.0f : p.bpm;
        const float frames = p.sampleRate * 4.0f * 60.0f / bpm / 512.0f;
        int result = (int) std::trunc (frames);
        result = juce::jlimit (1, 512, result);
        return result < 2 ? 1 : result;
    }

    // Wobble period in frames, where 0 means no wobble.
    inline float wobblePeriod (const Params& p)
    {
        if (p.wobbleMode > 0.5f)
        {
            // Written negated so that NaN, like any value below 1 ms, turns the wobble off.
            if (! (p.wobbleFreeMs >= 1.0f))
                return 0.0f;

            // For example, 250 ms at 44100 Hz is 0.25 × 44100 / 512 ≈ 21.5 frames.
            float period = p.wobbleFreeMs / 1000.0f * p.sampleRate / 512.0f;
            if (period > 512.0f) period = 512.0f;
            if (period < 2.0f) period = 2.0f;
            return period;
        }

        // Release rounds to the nearest step. Step 7 gives a whole bar and each lower step halves
        // it, so at 172 frames a bar step 1 gives 172 / 64 = 2.6875.
        const int r = (int) std::trunc (p.release + 0.5f);

        if (r < 1)
            return 0.0f;

        return (float) barFrames (p) / exp2f ((float) (7 - std::min (r, 7)));
    }

    /** The angle of (x, y), correctly rounded to float (but for double rounding). */
    inline float angle (float y, float x) { return (float) std::atan2 ((double) y, (double) x); }

    // The elementary functions the same way: evaluated in double, rounded once to float.
    inline float sine (float x)         { return (float) std::sin ((double) x); }
    inline float cosine (float x)       { return (float) std::cos ((double) x); }
    inline float naturalLog (float x)   { return (float) std::log ((double) x); }
    inline float exponential (float x)  { return (float) std::exp ((double) x); }
    inline float hyperTangent (float x) { return (float) std::tanh ((double) x); }
    inline float log10Of (float x)      { return (float) std::log10 ((double) x); }

    // For example, whisper 0.5 gives 10 + 4 = 14 bins.
    inline int whisperRadius (float whisper) { return (int) std::trunc (20.0f * whisper) + 4; }

    inline int driftRadius (float drift)
    {
        // Drift enters squared. Drift 0.5 gives radius 6, and drift 0.2 gives 0.96, which
        // truncates to 0 and is raised to 1.
        const int r = (int) std::trunc (24.0f * (drift * drift));
        return r < 2 ? 1 : r;
    }

    /** Triangular kernel over bins, truncated at the ends and divided by its own weight sum. */
    inline std::vector<float> triangular (const std::vector<float>& x, int radius)
    {
        std::vector<float> out (bins);

        for (int b = 0; b < bins; ++b)
        {
            float sum = 0.0f, weights = 0.0f;

            // Taps past either end are dropped rather than mirrored. Dividing by the weights that
            // remain keeps a flat spectrum flat up to the edges.
            for (int j = std::max (b - radius, 0); j <= std::min (b + radius, bins - 1); ++j)
            {
                // The centre weight is 1 and the outermost is 1 / (radius + 1). With radius 1 the
                // taps are 0.5, 1, 0.5. No weight reaches 0, so the sum never does.
                const float wt = 1.0f - (float) std::abs (j - b) / (float) (radius + 1);
                sum += wt * x[(size_t) j];
                weights += wt;
            }

            out[(size_t) b] = sum / weights;
        }

        return out;
    }

    /** Display level of one magnitude, the step of a one-pole curve. */
    inline float curveStep (float x)
    {
        // Anything under −120 dB shows as empty.
        if (x < 1.0e-6f)
            return 0.0f;

        // Maps −80 dB..+40 dB onto 0..1. For example, magnitude 1 gives 80 / 120 ≈ 0.667.
        const float level = (20.0f * log10Of (x) + 80.0f) / 120.0f;
        // Scaled by just under 0.2 so that, under the 0.8 decay in frame(), a steady level settles
        // at about the level itself (0.2 / (1 − 0.8) = 1).
        return std::min (std::max (level, 0.0f), 1.0f) * 0.19999999f;
    }

    inline int curveBin (int point)
    {
        // Spreads the 64 points on a logarithmic bin scale. Point 0 is bin 0 and point 32 is (√20
        // − 1) / 19 × 1024 ≈ 187.
        const int i = (int) std::trunc ((std::pow (20.0f, (float) point / 64.0f) - 1.0f) / 19.0f * 1024.0f);
        return juce::jlimit (0, 1024, i);
    }

    // Brings a phase into [−π, π). For example, 4 becomes 4 − 2π ≈ −2.283.
    inline float wrap (float x) { return x - twoPi * std::floor ((x + pi) / twoPi); }

    /**
        One frozen frame's phases: each peak of `mag` (above 0, above its left neighbour, at least
        its right one) turns from `start` by its `step`; every other bin takes its peak's new phase
        plus the difference of the two bins in `recorded`. Bins below the first peak belong to it,
        bins above the last to it; between neighbouring peaks p < q the lowest bin m of the smallest
        magnitude strictly between them starts q's share. Without peaks every bin turns by its step.
    */
    inline std::vector<float> lockedPhases (const std::vector<float>& mag, const std::vector<float>& start,
                                            const std::vector<float>& step, const std::vector<float>& recorded)
    {
        std::vector<int> peaks;

        for (int b = 0; b < bins; ++b)
        {
            // The test is strict on the left and non-strict on the right, so a flat top of equal
            // bins yields only its lowest bin as a peak.
            const bool aboveLeft = b == 0 || mag[(size_t) b] > mag[(size_t) b - 1];
            const bool notBelowRight = b == bins - 1 || mag[(size_t) b] >= mag[(size_t) b + 1];

            if (mag[(size_t) b] > 0.0f && aboveLeft && notBelowRight)
                peaks.push_back (b);
        }

        std::vector<float> out (bins);

        // An all-zero magnitude spectrum has no peak and lands here.
        if (peaks.empty())
        {
            for (int b = 0; b < bins; ++b)
                out[(size_t) b] = wrap (start[(size_t) b] + step[(size_t) b]);

            return out;
        }

        std::vector<int> owner (bins);

        for (int b = 0; b <= peaks.front(); ++b)
            owner[(size_t) b] = peaks.front();

        for (size_t k = 0; k + 1 < peaks.size(); ++k)
        {
            const int p = peaks[k], q = peaks[k + 1];
            // When q is p + 1 both loops below are empty and only q's own ownership is set. The
            // strict < keeps the lowest of equal minima.
            int m = p + 1;

            for (int b = p + 1; b < q; ++b)
                if (mag[(size_t) b] < mag[(size_t) m])
                    m = b;

            for (int b = p + 1; b < q; ++b)
                owner[(size_t) b] = b < m ? p : q;

            owner[(size_t) q] = q;
        }

        for (int b = peaks.back(); b < bins; ++b)
            owner[(size_t) b] = peaks.back();

        // Peaks are set first so that the loop below can read each owner's new phase.
        for (const int p : peaks)
            out[(size_t) p] = wrap (start[(size_t) p] + step[(size_t) p]);

        for (int b = 0; b < bins; ++b)
        {
            const int p = owner[(size_t) b];

            if (p != b)
                out[(size_t) b] = wrap (out[(size_t) p] + (recorded[(size_t) b] - recorded[(size_t) p]));
        }

        return out;
    }

    // One audio channel's queues and spectral memory, carried from frame to frame.
    struct Channel
    {
        // fifo holds the 2048 samples under analysis and scFifo the sidechain's. accum sums the
        // overlapping resynthesised frames, and outBlock is the last finished 512 samples.
        std::vector<float> fifo = std::vector<float> (frameSize, 0.0f);
        std::vector<float> scFifo = std::vector<float> (frameSize, 0.0f);
        std::vector<float> accum = std::vector<float> (frameSize, 0.0f);
        std::vector<float> outBlock = std::vector<float> (hop, 0.0f);
        std::vector<float> nimbreMag = std::vector<float> (bins, 0.0f);
        std::vector<float> nimbrePhase = std::vector<float> (bins, 0.0f);
        std::vector<float> shapedMag = std::vector<float> (bins, 0.0f);
        std::vector<float> liveMag = std::vector<float> (bins, 0.0f);
        std::vector<float> smoothedMag = std::vector<float> (bins, 0.0f);
        // Ring of held spectra. writePos is the next row to write, and count is the number of rows
        // stored, up to 512.
        std::vector<std::vector<float>> historyMag = std::vector<std::vector<float>> (rows, std::vector<float> (bins, 0.0f));
        std::vector<std::vector<float>> historyPhase = std::vector<std::vector<float>> (rows, std::vector<float> (bins, 0.0f));
        int writePos = 0, count = 0;
        // Fractional row, counted from the oldest retained row. scrubValid is false until the
        // first scrub after a non-frozen frame.
        float scrubPos = 0.0f;
        bool scrubValid = false;
        float wobblePhase = 0.0f, wobbleOffset = 0.0f;
        // Starting at 1536 puts 1536 zeros ahead of the first input, so the first frame runs after
        // 512 samples.
        int fill = 1536, readPos = 0;
        bool hasNimbre = false;
    };

    class Model
    {
    public:
        // The window is a Hann shape over 2048 points with both ends at 0. The angle is rounded to
        // float before the cosine is taken in double.
        explicit Model (int numChannels) : channels ((size_t) numChannels)
        {
            for (int n = 0; n < frameSize; ++n)
            {
                const double c = std::cos ((double) ((float) (2 * n) * pi / 2047.0f));
                window[(size_t) n] = (float) (0.5 - 0.5 * c);
            }

            // Rescaled so that the samples sum to 2048, a mean of 1.
            float sum = 0.0f;
            for (auto w : window) sum += w;
            const float factor = 2048.0f / sum;
            for (auto& w : window) w *= factor;

            // Measures the gain of a forward and inverse transform on an impulse so that
            // roundTripScale undoes it. It falls back to 1 / 2048 if the measured gain is near 0.
            std::vector<float> impulse (2 * frameSize, 0.0f);
            impulse[0] = 1.0f;
            fft.performRealOnlyForwardTransform (impulse.data(), true);
            fft.performRealOnlyInverseTransform (impulse.data());
            roundTripScale = std::abs (impulse[0]) > 1.0e-10f ? 1.0f / impulse[0] : 0.00048828125f;

            float largest = 0.0f;

            // The window is applied at analysis and again at synthesis. For each offset, this sums
            // the squared window over the four frames overlapping it, and the reciprocal of the
            // largest sum keeps the overlap-add gain at most 1.
            for (int k = 0; k < frameSize; ++k)
            {
                float s = 0.0f;
                for (int n = k; n < frameSize; n += hop)
                    s += (1.0f * window[(size_t) n]) * (1.0f * window[(size_t) n]);
                largest = std::max (largest, s);
            }

            overlapScale = largest > 1.0e-10f ? 1.0f / largest : 0.6666667f;
        }

        /** Processes main[c][0..n-1] in place; sidechain holds numSidechain channels (may be 0). */
        void process (float* const* main, const float* const* sidechain, int numSidechain, int n, const Params& params)
        {
            // p and the two flags are set once per block and hold for every channel's frames
            // within it.
            p = params;
            frozen = p.seance > 0.01f;
            // The sidechain is used only when the source selects it and the bus has a channel.
            useSidechain = p.source > 0.5f && numSidechain > 0;

            for (size_t c = 0; c < channels.size(); ++c)
            {
                auto& ch = channels[c];
                // A channel beyond the sidechain's count reads the last sidechain channel, so a
                // mono sidechain feeds both stereo channels.
                const float* s = useSidechain ? sidechain[std::min ((int) c, numSidechain - 1)] : nullptr;

                for (int i = 0; i < n; ++i)
                {
                    ch.fifo[(size_t) ch.fill] = main[c][i];
                    if (useSidechain) ch.scFifo[(size_t) ch.fill] = s[i];
                    // Tested before the increment. The 512th sample since the last frame, written
                    // at 2047, completes the queue.
                    const bool full = ch.fill >= 2047;
                    ++ch.fill;

                    if (full)
                        frame (ch, c == 0);

                    // The sample that completes a frame already reads the new block's first value,
                    // and the next 511 samples read the rest. Before the first frame, outBlock's
                    // initial zeros come out.
                    main[c][i] = ch.outBlock[(size_t) ch.readPos++];
                }
            }
        }

        std::vector<Channel> channels;
        std::array<float, 64> liveCurve {}, nimbreCurve {}, outputCurve {};

    private:
        void push (Channel& ch)
        {
            // Stores the held spectrum as the newest row. Once count reaches 512, the oldest row
            // is overwritten.
            ch.historyMag[(size_t) ch.writePos] = ch.nimbreMag;
            ch.historyPhase[(size_t) ch.writePos] = ch.nimbrePhase;
            ch.writePos = (ch.writePos + 1) % rows;
            if (ch.count < rows) ++ch.count;
        }

        void analyse (std::vector<float>& work, const std::vector<float>& queue)
        {
            // The transform works in place on 2 × 2048 floats, so the upper half is cleared. The
            // bins come out as interleaved real and imaginary pairs.
            for (int k = 0; k < frameSize; ++k) work[(size_t) k] = queue[(size_t) k] * window[(size_t) k];
            for (int k = frameSize; k < 2 * frameSize; ++k) work[(size_t) k] = 0.0f;
            fft.performRealOnlyForwardTransform (work.data(), true);
        }

        float wobble (Channel& ch)
        {
            // A period of 0.5 or less, or NaN, resets the phase so that the next wobble starts
            // from the beginning of its cycle.
            const float period = wobblePeriod (p);

            if (! (period > 0.5f))
            {
                ch.wobblePhase = 0.0f;
                return 0.0f;
            }

            // One frame advances 1 / period of a cycle, and the phase is kept at or below 2π.
            ch.wobblePhase += twoPi / period;
            while (ch.wobblePhase > twoPi) ch.wobblePhase -= twoPi;

            // The offset is in rows, with an amplitude of half the period. Shape 0 is a triangle
            // and 1 and 2 are opposite ramps. For example, with period 8 the first frame has y =
            // 0.125, and the triangle gives −0.5 × 4 = −2 rows.
            const float y = ch.wobblePhase / twoPi;
            const float a = 0.5f * period;
            const int shape = juce::jlimit (0, 2, (int) std::trunc (p.wobbleShape + 0.5f));

            if (shape == 2) return (1.0f - 2.0f * y) * a;
            if (shape == 1) return (2.0f * y - 1.0f) * a;
            return (1.0f - 4.0f * std::abs (y - 0.5f)) * a;
        }

        void scrub (Channel& ch)
        {
            // The span is one bar, unless fewer rows are stored.
            const int span = std::min (barFrames (p), ch.count);
            const int retained = std::min (ch.count, rows);
            const float w = wobble (ch);
            // Seance sets the position within the span, plus the wobble, kept within the stored
            // rows. For example, span 172 at seance 0.5 aims at row 85.5.
            const float target = juce::jlimit (0.0f, (float) (retained - 1), (float) std::max (span - 1, 1) * p.seance + w);

            const bool startsScrubbing = ! ch.scrubValid;

            // The first scrub jumps to the target, and later scrubs glide a quarter of the
            // remaining distance each frame. For example, from 0 toward 8 the position goes 2,
            // 3.5, 4.625.
            if (ch.scrubValid)
                ch.scrubPos = ch.scrubPos + 0.25f * (target - ch.scrubPos);
            else
            {
                ch.scrubPos = target;
                ch.scrubValid = true;
            }

            ch.wobbleOffset = span >= 2 ? w / (float) (span - 1) : 0.0f;

            const float pos = juce::jlimit (0.0f, (float) (retained - 1), ch.scrubPos);
            const int i = (int) std::floor (pos);
            const float d = pos - (float) i;
            const float d2 = d * d;     // the powers are rounded as such: 3d^2 is 3 x (d^2)
            const float d3 = d2 * d;
            // Cubic B-spline weights for rows i − 1 .. i + 2, summing to 1. At d = 0 they are 1/6,
            // 4/6, 1/6, 0.
            const float wk[4] = { (1.0f - 3.0f * d + 3.0f * d2 - d3) / 6.0f,
                                  (4.0f - 6.0f * d2 + 3.0f * d3) / 6.0f,
                                  (1.0f + 3.0f * d + 3.0f * d2 - 3.0f * d3) / 6.0f,
                                  d3 / 6.0f };
            // Ring index of the oldest retained row. For example, writePos 5 with 5 rows gives 0,
            // and writePos 10 with 512 rows gives 10.
            const int base = (ch.writePos - retained + 512) % 512;
            int row[4];

            for (int k = 0; k < 4; ++k)
            {
                // Neighbours past either end wrap around within the retained rows.
                int r = (i - 1 + k) % retained;
                if (r < 0) r += retained;
                row[k] = (base + r) % 512;
            }

            // The phase step recorded between the rows at positions j and j + 1.
            const int j = std::min (i, retained - 2);
            // j is capped at retained − 2 so that j + 1 is still a stored row when the position
            // sits on the newest one.
            const auto& stepFrom = ch.historyPhase[(size_t) ((base + j) % 512)];
            const auto& stepTo = ch.historyPhase[(size_t) ((base + j + 1) % 512)];

            std::vector<float> start (bins), step (bins);

            for (int b = 0; b < bins; ++b)
            {
                float mag = 0.0f, sinSum = 0.0f, cosSum = 0.0f;

                for (int k = 0; k < 4; ++k)
                {
                    mag += wk[k] * ch.historyMag[(size_t) row[k]][(size_t) b];
                    sinSum += wk[k] * sine (ch.historyPhase[(size_t) row[k]][(size_t) b]);
                    cosSum += wk[k] * cosine (ch.historyPhase[(size_t) row[k]][(size_t) b]);
                }

                ch.nimbreMag[(size_t) b] = mag;
                // Entering a scrub starts from the weighted circular mean of the four rows'
                // phases. After that, the phase continues from the previous frame, so it advances
                // instead of jumping.
                start[(size_t) b] = startsScrubbing ? angle (sinSum, cosSum) : ch.nimbrePhase[(size_t) b];
                step[(size_t) b] = stepTo[(size_t) b] - stepFrom[(size_t) b];
            }

            ch.nimbrePhase = lockedPhases (ch.nimbreMag, start, step, stepTo);
            ch.hasNimbre = true;
        }

        void frame (Channel& ch, bool first)
        {
            // warpDrive runs 1..6 as warp3 runs 0..1. levelWeight is 1 up to haunt 0.15 and 0 from
            // haunt 0.7, and haunt 0.425 gives 0.5.
            const float haunt = p.haunt;
            const float warp3 = p.warp * p.warp * p.warp;
            const float warpDrive = 1.0f + 5.0f * warp3;
            const float smear = 0.05f * (p.drift * p.drift);
            const float levelWeight = 1.0f - std::min (std::max ((haunt - 0.15f) / 0.55f, 0.0f), 1.0f);
            const bool shaping = warp3 > 0.0f || haunt > 0.0f;

            analyse (data, ch.fifo);

            // While not frozen, the sidechain spectrum becomes the held spectrum and is recorded,
            // so a later freeze scrubs through sidechain history.
            if (useSidechain && ! frozen)
            {
                analyse (scData, ch.scFifo);

                for (int b = 0; b < bins; ++b)
                {
                    const float re = scData[(size_t) (2 * b)], im = scData[(size_t) (2 * b + 1)];
                    ch.nimbreMag[(size_t) b] = std::sqrt (re * re + im * im);
                    ch.nimbrePhase[(size_t) b] = angle (im, re);
                }

                ch.hasNimbre = true;
                push (ch);
            }

            // Scrubbing needs two rows. Otherwise scrubValid is cleared, so the next scrub starts
            // afresh.
            if (frozen && ch.count >= 2)
                scrub (ch);
            else
                ch.scrubValid = false;

            // A single held spectrum turns by each bin's centre frequency.
            if (frozen && ch.hasNimbre && ch.count < 2)
            {
                for (int b = 0; b < bins; ++b)
                {
                    // Bin b turns by b × 2π × 512 / 2048 = b·π/2 per hop, so bin 3 turns by 3π/2.
                    const float step = b < 1024 ? (float) b * twoPi * 0.25f : 1608.4955f;
                    ch.nimbrePhase[(size_t) b] = wrap (ch.nimbrePhase[(size_t) b] + step);
                }
            }

            // Level gap.
            float g = 0.0f;

            // The level gap measures how much quieter the held spectrum is than the live one. For
            // example, live sum 10 and held sum 4 give g = 0.6 × levelWeight. A live sum at or
            // below 1e−8 leaves g at 0.
            if (haunt > 0.0f && ch.hasNimbre)
            {
                float sl = 0.0f, sn = 0.0f;
                for (int b = 0; b < bins; ++b)
                    sl += std::sqrt (data[(size_t) (2 * b)] * data[(size_t) (2 * b)] + data[(size_t) (2 * b + 1)] * data[(size_t) (2 * b + 1)]);
                for (int b = 0; b < bins; ++b)
                    sn += ch.nimbreMag[(size_t) b];
                const float r = sn / sl;
                g = (sl > 1.0e-8f && r < 1.0f) ? (1.0f - r) * levelWeight : 0.0f;
            }

            std::vector<float> livePhase (bins);
            // Taken before the loop, because the live branch sets hasNimbre inside it. In frozen
            // or sidechain mode with nothing held yet, each bin passes through unshaped.
            const bool hadNimbre = ch.hasNimbre;

            for (int b = 0; b < bins; ++b)
            {
                const size_t k = (size_t) b;
                const float re = data[2 * k], im = data[2 * k + 1];
                const float a = std::sqrt (re * re + im * im);
                const float phi = angle (im, re);
                livePhase[k] = phi;
                ch.liveMag[k] = a;

                if (frozen || useSidechain)
                {
                    if (! hadNimbre)
                    {
                        ch.shapedMag[k] = a;
                        continue;
                    }
                }
                else
                {
                    // Without freeze or sidechain, the held spectrum is the current frame itself.
                    ch.nimbreMag[k] = a;
                    ch.nimbrePhase[k] = phi;
                    ch.hasNimbre = true;
                }

                // A small share of the live magnitude, 0.05 × drift², is blended into the held
                // spectrum, and the blend carries over to later frames.
                if (frozen || useSidechain)
                    ch.nimbreMag[k] = ch.nimbreMag[k] * (1.0f - smear) + a * smear;

                if (! shaping)
                {
                    ch.shapedMag[k] = a;
                    continue;
                }

                float v = ch.nimbreMag[k];

                if (warp3 > 0.0f)
                {
                    const float s = a + v + 1.0e-10f;
                    // Soft saturation: tanh of drive × v / (a + v), rescaled by a + v and blended
                    // in by warp3.
                    v = hyperTangent (warpDrive * v / s) * s * warp3 + v * (1.0f - warp3);
                }

                float t = a;

                if (haunt > 0.0f)
                {
                    const float T = std::max (g * a, v);
                    // A geometric blend of target and live, weighted by haunt, with both floored
                    // at 1e−5. For example, haunt 0.5, T = 4 and a = 1 give 2. T is at least g ×
                    // a, so the level gap lifts quiet held bins.
                    t = exponential (haunt * naturalLog (std::max (T, 1.0e-5f)) + (1.0f - haunt) * naturalLog (std::max (a, 1.0e-5f)));
                }

                const float m = std::min (t, 4.0f * (a + v) + 1.0e-10f);
                const float prev = ch.smoothedMag[k];
                const float x = (float) b / 1024.0f;
                // Rising magnitudes follow at 0.85 and falling ones at 0.55, each reduced by up to
                // 0.2 toward the top bin and scaled by 0.8 when frozen. For example, at bin 512 a
                // rising coefficient is 0.85 − 0.05 = 0.8, or 0.64 when frozen.
                float f = (m >= prev ? 0.85f : 0.55f) - 0.2f * (x * x);
                if (frozen) f *= 0.8f;
                ch.smoothedMag[k] = f * m + (1.0f - f) * prev;
                ch.shapedMag[k] = ch.smoothedMag[k];
            }

            // In live mode every frame is recorded, so a freeze finds recent history to scrub.
            if (! useSidechain && ! frozen && ch.hasNimbre)
                push (ch);

            if (p.whisper > 0.01f && ch.hasNimbre)
            {
                const int radius = whisperRadius (p.whisper);
                const auto envNimbre = triangular (ch.nimbreMag, radius);
                const auto envShaped = triangular (ch.shapedMag, radius);

                for (size_t k = 0; k < (size_t) bins; ++k)
                {
                    // Divides out the shaped spectrum's own envelope and applies the held one's,
                    // capped at 4 times the shaped magnitude.
                    const float transferred = std::min (ch.shapedMag[k] / (envShaped[k] + 1.0e-10f) * envNimbre[k],
                                                        4.0f * ch.shapedMag[k] + 1.0e-10f);
                    ch.shapedMag[k] = (1.0f - p.whisper) * ch.shapedMag[k] + p.whisper * transferred;
                }
            }

            // Drift blurs the final magnitudes across bins.
            const auto finalMag = p.drift > 0.01f ? triangular (ch.shapedMag, driftRadius (p.drift)) : ch.shapedMag;

            const float liveDc[2] = { data[0], data[1] };

            for (size_t k = 0; k < (size_t) bins; ++k)
            {
                if (haunt > 0.0f && ch.hasNimbre)
                {
                    // Phases blend as a weighted sum of unit phasors. The sum's length is then
                    // replaced by the final magnitude, and 1e−10 guards the division when the two
                    // phasors cancel.
                    const float X = (1.0f - haunt) * cosine (livePhase[k]) + haunt * cosine (ch.nimbrePhase[k]);
                    const float Y = (1.0f - haunt) * sine (livePhase[k]) + haunt * sine (ch.nimbrePhase[k]);
                    const float scale = finalMag[k] / (std::sqrt (X * X + Y * Y) + 1.0e-10f);
                    data[2 * k] = X * scale;
                    data[2 * k + 1] = Y * scale;
                }
                else
                {
                    data[2 * k] = finalMag[k] * cosine (livePhase[k]);
                    data[2 * k + 1] = finalMag[k] * sine (livePhase[k]);
                }
            }

            // Frozen on a held spectrum, DC stays live.
            if (frozen && ch.hasNimbre)
            {
                data[0] = liveDc[0];
                data[1] = liveDc[1];
            }

            fft.performRealOnlyInverseTransform (data.data());

            // The window is applied again as the synthesis window, together with the gain that
            // undoes the round trip.
            for (size_t k = 0; k < (size_t) frameSize; ++k)
                data[k] = data[k] * roundTripScale * window[k];

            if (first)
            {
                for (int q = 0; q < 64; ++q)
                {
                    const auto bin = (size_t) curveBin (q);
                    liveCurve[(size_t) q] = liveCurve[(size_t) q] * 0.8f + curveStep (ch.liveMag[bin]);
                    nimbreCurve[(size_t) q] = nimbreCurve[(size_t) q] * 0.8f + curveStep (ch.nimbreMag[bin]);
                    outputCurve[(size_t) q] = outputCurve[(size_t) q] * 0.8f + curveStep (ch.shapedMag[bin]);
                }
            }

            for (size_t k = 0; k < (size_t) frameSize; ++k)
                ch.accum[k] += data[k] * overlapScale;

            // These 512 samples have received all four overlapping frames and are final.
            for (size_t k = 0; k < (size_t) hop; ++k)
                ch.outBlock[k] = ch.accum[k];

            ch.readPos = 0;

            // Shifts the queues and the accumulator by one hop. The cleared tail takes the next
            // frame's newest quarter.
            for (size_t k = 0; k < 1536; ++k)
            {
                ch.fifo[k] = ch.fifo[k + hop];
                ch.accum[k] = ch.accum[k + hop];
                if (useSidechain) ch.scFifo[k] = ch.scFifo[k + hop];
            }

            for (size_t k = 1536; k < (size_t) frameSize; ++k)
                ch.accum[k] = 0.0f;

            ch.fill = 1536;
        }

        // Order 11 gives a 2048-point transform. data and scData hold 2 × 2048 floats and are
        // reused by every channel in turn.
        juce::dsp::FFT fft { 11 };
        std::array<float, frameSize> window {};
        float roundTripScale = 1.0f, overlapScale = 1.0f;
        std::vector<float> data = std::vector<float> (2 * frameSize, 0.0f);
        std::vector<float> scData = std::vector<float> (2 * frameSize, 0.0f);
        Params p;
        bool frozen = false, useSidechain = false;
    };
}
