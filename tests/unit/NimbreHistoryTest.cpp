/*
 * Drives the processor frame by frame and checks its per-channel spectral history: a 512-row ring
 * that gains one magnitude and phase row per unfrozen frame. It also checks the frozen ("seance")
 * playback that scrubs that ring. While frozen, each frame blends four rows with cubic B-spline
 * weights at a scrub position and turns the phases with PhaseLocking::advance, which the
 * PartialLocking cases test on their own against random phases. The position follows a one-bar
 * span taken from the host tempo, glides a quarter of the way to a moved target each frame, and is
 * swung by a wobble oscillator that WobbleReplica mirrors.
 */
#include "support/ProcessorHarness.h"
#include "support/ReferenceModel.h"

#include "engine/PhaseLocking.h"

#include <cmath>
#include <random>

using hollowmere::test::Harness;
using hollowmere::test::Layout;
using hollowmere::test::noise;

namespace
{
    constexpr float twoPi = juce::MathConstants<float>::twoPi;
    constexpr float pi = juce::MathConstants<float>::pi;

    // Fixed-seed noise for the main and sidechain buses; the first argument of noise differs
    // between them, so the two inputs carry different samples.
    const hollowmere::test::SignalFn mainNoise = [] (int c, juce::int64 t) { return noise (1, c, t, 0.5f); };
    const hollowmere::test::SignalFn sidechainNoise = [] (int c, juce::int64 t) { return noise (2, c, t, 0.25f); };

    /** Phase wrap into [-pi, pi). */
    float wrapped (float x)
    {
        // Shifts by whole turns: for 4, floor((4 + pi) / 2pi) is 1, giving about -2.283; pi itself
        // maps to -pi.
        return x - twoPi * std::floor ((x + pi) / twoPi);
    }

    /** A phase after one hop's rotation at bin b's centre frequency. */
    float advanced (float phase, int bin)
    {
        // Below bin 1024 the rotation is a quarter turn per bin, so bin 1 turns by pi/2 and bin 2
        // by pi; the top bin uses a fixed angle instead.
        return wrapped (phase + (bin < 1024 ? (float) bin * twoPi * 0.25f : 1608.4955f));
    }

    /** The wobble oscillator as a host would see it move: phase, then offset in frames. */
    struct WobbleReplica
    {
        // Frames per cycle; next divides by it, so it must not be zero.
        float period = 0.0f;
        int shape = 0;
        float phase = 0.0f;

        float next()
        {
            // The phase advances before the output is formed, so the first call is already one
            // step in: with period 172 and shape 1 it returns (2/172 - 1) * 86 = -85.
            phase += twoPi / period;

            // Wraps only once the phase passes 2pi, so y lies in (0, 1] and a phase of exactly 2pi
            // is kept.
            while (phase > twoPi)
                phase -= twoPi;

            const auto y = phase / twoPi;
            const auto a = 0.5f * period;

            // Shape 2 falls from +a to -a over a cycle and shape 1 rises from -a to +a. Any other
            // shape is a triangle that is -a at both ends and +a at y = 0.5. Because a is half a
            // period, the swing never exceeds half a period.
            if (shape == 2) return (1.0f - 2.0f * y) * a;
            if (shape == 1) return (2.0f * y - 1.0f) * a;
            return (1.0f - 4.0f * std::abs (y - 0.5f)) * a;
        }
    };
}

//==============================================================================
struct RecordingCase
{
    int frames;
    float source;
    // Rows held after the run, capped at the ring's 512.
    int expectedCount;
    // Next row to be written, which is the frame count modulo 512.
    int expectedWritePos;
};

class HistoryRecording : public testing::TestWithParam<RecordingCase> {};

TEST_P (HistoryRecording, PushesOneRowPerFrameAndWraps)
{
    const auto& param = GetParam();
    Harness h;
    h.set ("source", param.source);
    // Both buses carry noise, so source 1 takes a sidechain spectrum that differs from the main
    // one.
    h.runFrames (param.frames, mainNoise, sidechainNoise);

    for (int c = 0; c < 2; ++c)
    {
        const auto& ch = h.channel (c);
        EXPECT_EQ (ch.historyCount, param.expectedCount);
        EXPECT_EQ (ch.historyWritePos, param.expectedWritePos);
        EXPECT_TRUE (ch.hasNimbre);

        // The newest row is the nimbre spectrum of the last frame: the live one for the main
        // input, the sidechain's own otherwise.
        const auto newest = (size_t) ((param.expectedWritePos + 511) % 512);
        // The newest row is one behind the write position, modulo 512: write position 88 gives row
        // 87, and 0 gives 511.
        EXPECT_EQ (ch.historyMag.copyRow (newest), ch.nimbreMag);
        EXPECT_EQ (ch.historyPhase.copyRow (newest), ch.nimbrePhase);

        // Source 0 takes the nimbre spectrum from the main input; any other value takes it from
        // the sidechain, whose noise differs.
        if (param.source == 0.0f)
            EXPECT_EQ (ch.nimbreMag, ch.liveMag);
        else
            EXPECT_NE (ch.nimbreMag, ch.liveMag);
    }
}

// 600 frames overrun the ring, so the count stops at 512 and the write position wraps to 600 - 512
// = 88.
INSTANTIATE_TEST_SUITE_P (Frames, HistoryRecording, testing::Values (
    RecordingCase { 1, 0.0f, 1, 1 },
    RecordingCase { 511, 0.0f, 511, 511 },
    RecordingCase { 512, 0.0f, 512, 0 },
    RecordingCase { 600, 0.0f, 512, 88 },
    RecordingCase { 600, 1.0f, 512, 88 }));

// Freezing before any frame has been recorded leaves the history empty, so there is no spectrum to
// hold.
TEST (HistoryRecording, FrozenFromTheStartRecordsNothing)
{
    Harness h;
    h.set ("seance", 0.5f);
    h.runFrames (20, mainNoise);

    EXPECT_EQ (h.channel (0).historyCount, 0);
    EXPECT_FALSE (h.channel (0).hasNimbre);
}

//==============================================================================
struct ScrubCase
{
    const char* name;
    int recordedFrames;
    // The scrub position is this fraction of the span: the bar's 171 frames, or the newest row's
    // index when fewer rows exist.
    float seance;
    float expectedPosition;
    int rows[4];         // history rows at positions i - 1 .. i + 2
    // Cubic B-spline weights for the position's fraction: 1/6, 4/6, 1/6, 0 at a whole position,
    // and 1/48, 23/48, 23/48, 1/48 at a half.
    float weights[4];
    int stepRows[2];     // the rows whose phase difference turns the phases each frame
};

class ScrubRebuild : public testing::TestWithParam<ScrubCase> {};

TEST_P (ScrubRebuild, BlendsFourWrappedRowsWithTheCubicBSpline)
{
    const auto& param = GetParam();
    Harness h;    // 44.1 kHz, 120 BPM: 172 frames per bar
    h.runFrames (param.recordedFrames, mainNoise);

    h.set ("seance", param.seance);
    // Every expected position assumes this exact value; a parameter that snapped it would shift
    // them all.
    ASSERT_EQ (h.value ("seance"), param.seance);

    const auto& ch = h.channel (0);
    // Frozen frames must not write history, so the write position is captured once and then
    // checked each frame.
    const auto writePos = ch.historyWritePos;
    auto previousPhase = ch.nimbrePhase;

    for (int frame = 0; frame < 3; ++frame)
    {
        h.runFrames (1, mainNoise);

        // The first frozen frame jumps to the target; a still target keeps the position.
        EXPECT_EQ (ch.scrubPos, param.expectedPosition) << "frame " << frame;
        EXPECT_EQ (ch.historyWritePos, writePos);
        // With the harness defaults the wobble adds no offset, so the target is the plain seance
        // position.
        EXPECT_EQ (h.processor.feeds.wobbleDisplay.load(), 0.0f);

        int binsOnARow = 0;
        std::vector<float> mags (1025), starts (1025), steps (1025);
        // The newer step row's phases also give the offsets that non-peak bins keep to their peak.
        const auto recorded = ch.historyPhase.copyRow ((size_t) param.stepRows[1]);

        for (size_t b = 0; b < 1025; ++b)
        {
            float mag = 0.0f, sinSum = 0.0f, cosSum = 0.0f;

            for (int k = 0; k < 4; ++k)
            {
                // Magnitudes blend linearly, but phases blend as weighted unit vectors, so rows
                // near -pi and pi do not cancel.
                mag += param.weights[k] * ch.historyMag[(size_t) param.rows[k]][b];
                sinSum += param.weights[k] * (float) std::sin ((double) ch.historyPhase[(size_t) param.rows[k]][b]);
                cosSum += param.weights[k] * (float) std::cos ((double) ch.historyPhase[(size_t) param.rows[k]][b]);
            }

            // The first frame starts from the rows' circular mean, later ones from the last phase.
            mags[b] = mag;
            // Each bin's per-frame turn is the phase difference between two consecutive history
            // rows.
            steps[b] = recorded[b] - ch.historyPhase[(size_t) param.stepRows[0]][b];
            starts[b] = frame == 0 ? (float) std::atan2 ((double) sinSum, (double) cosSum) : previousPhase[b];

            // Compared exactly, so the weighted sum must be formed row by row in the same order
            // the processor uses.
            ASSERT_EQ (ch.nimbreMag[b], mag) << "bin " << b;
            // Counts the bins whose blend equals the row at the whole position; the smoothing
            // should leave almost none.
            binsOnARow += ch.nimbreMag[b] == ch.historyMag[(size_t) param.rows[1]][b] ? 1 : 0;
        }

        // The peaks turn by their steps, the bins around them keep their offsets in the newer row.
        const auto expectedPhase = hollowmere::reference::lockedPhases (mags, starts, steps, recorded);

        for (size_t b = 0; b < 1025; ++b)
            ASSERT_EQ (ch.nimbrePhase[b], expectedPhase[b]) << "bin " << b;

        // The B-spline smooths: it does not pass through the row at a whole position.
        EXPECT_LT (binsOnARow, 10);
        // The next frame starts from this output rather than from the rows' mean.
        previousPhase = ch.nimbrePhase;
    }
}

// With ten rows the span is capped at 9, so 0.5 lands at 4.5, between rows 4 and 5, and steps by
// their difference.
INSTANTIATE_TEST_SUITE_P (Positions, ScrubRebuild, testing::Values (
    // Full ring: the oldest row is 88, position 171 is row 259, the 172nd oldest.
    ScrubCase { "FullRingFreezeAtOne", 600, 1.0f, 171.0f, { 258, 259, 260, 261 },
                { 1.0f / 6.0f, 4.0f / 6.0f, 1.0f / 6.0f, 0.0f }, { 259, 260 } },
    ScrubCase { "TenRowsHalfway", 10, 0.5f, 4.5f, { 3, 4, 5, 6 },
                { 1.0f / 48.0f, 23.0f / 48.0f, 23.0f / 48.0f, 1.0f / 48.0f }, { 4, 5 } },
    // The newest position's neighbours wrap around to the oldest retained rows; its phase step
    // is the last recorded one, between the two newest rows.
    ScrubCase { "TenRowsAtTheNewest", 10, 1.0f, 9.0f, { 8, 9, 0, 1 },
                { 1.0f / 6.0f, 4.0f / 6.0f, 1.0f / 6.0f, 0.0f }, { 8, 9 } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
    // Each owner range runs up to the next entry's first bin, or up to 1025 for the last one; an
    // owner of -1 means no peak.
    struct LockingCase
    {
        const char* name;
        std::vector<std::pair<int, float>> magnitudes;   // bin, magnitude; every other bin 0
        std::vector<std::pair<int, int>> owners;         // from this bin on, the bins belong to this peak
    };

    // Lets googletest print a case by its name instead of dumping its bytes.
    void PrintTo (const LockingCase& spectrum, std::ostream* os) { *os << spectrum.name; }
}

class PartialLocking : public testing::TestWithParam<LockingCase> {};

TEST_P (PartialLocking, EachBinKeepsItsRecordedOffsetToItsPeak)
{
    const auto& param = GetParam();
    std::vector<float> magnitude (1025, 0.0f), start (1025), step (1025), recorded (1025);
    // A fixed seed gives the same random phases on every run.
    std::mt19937 random (5);
    // Steps reach up to two turns either way, so sums leave [-pi, pi) and the wrapping is
    // exercised.
    std::uniform_real_distribution<float> angle (-pi, pi), turn (-2.0f * twoPi, 2.0f * twoPi);

    for (const auto& [bin, value] : param.magnitudes)
        magnitude[(size_t) bin] = value;

    for (size_t b = 0; b < 1025; ++b)
        start[b] = angle (random), step[b] = turn (random), recorded[b] = angle (random);

    auto phase = start;
    PhaseLocking::Scratch scratch;
    PhaseLocking::advance (magnitude.data(), step.data(), recorded.data(), phase.data(), scratch);

    for (size_t k = 0; k < param.owners.size(); ++k)
    {
        const auto peak = param.owners[k].second;
        // A range ends where the next owner's range starts; the last one ends at bin 1025.
        const auto end = k + 1 < param.owners.size() ? param.owners[k + 1].first : 1025;

        for (auto b = param.owners[k].first; b < end; ++b)
        {
            const auto ownStep = wrapped (start[(size_t) b] + step[(size_t) b]);

            // Peaks, and every bin when there is no peak, turn by their own step. All other bins
            // take their peak's new phase plus their recorded offset to it, wrapped again.
            if (peak < 0 || peak == b)
                ASSERT_EQ (phase[(size_t) b], ownStep) << "bin " << b;
            else
                ASSERT_EQ (phase[(size_t) b], wrapped (wrapped (start[(size_t) peak] + step[(size_t) peak])
                                                       + (recorded[(size_t) b] - recorded[(size_t) peak]))) << "bin " << b;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Spectra, PartialLocking, testing::Values (
    // Peaks at 2, 6 (a plateau's first bin), 9, 20 and 1024. The valley 3..5 has its smallest
    // value twice: the lower bin, 4, starts the right-hand share; zeros after 10 go to 20, and every
    // bin above 20 to the top bin.
    LockingCase { "ValleysPlateausAndTheTopBin",
                  { { 1, 2.0f }, { 2, 5.0f }, { 3, 3.0f }, { 4, 1.0f }, { 5, 1.0f }, { 6, 4.0f }, { 7, 4.0f },
                    { 8, 2.0f }, { 9, 6.0f }, { 10, 6.0f }, { 20, 3.0f }, { 1024, 1.0f } },
                  { { 0, 2 }, { 4, 6 }, { 8, 9 }, { 11, 20 }, { 21, 1024 } } },
    // Bin 0 peaks without a left neighbour; everything above the last peak belongs to it.
    LockingCase { "PeakAtTheBottomBin", { { 0, 5.0f }, { 1, 3.0f }, { 2, 4.0f }, { 3, 4.0f }, { 4, 2.0f } },
                  { { 0, 0 }, { 1, 2 } } },
    // Silence has no peak: every bin turns by its own step.
    LockingCase { "SilenceTurnsEveryBinByItsStep", {}, { { 0, -1 } } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
TEST (ScrubTransitions, ThawResumesRecordingAndRefreezeJumpsToTheNewTarget)
{
    Harness h;
    h.runFrames (20, mainNoise);
    const auto& ch = h.channel (0);

    // Freezing at 1 with 20 rows puts the position on the newest row, 19, and the count stays at
    // 20.
    h.set ("seance", 1.0f);
    h.runFrames (3, mainNoise);
    EXPECT_TRUE (ch.scrubPosValid);
    EXPECT_EQ (ch.scrubPos, 19.0f);
    EXPECT_EQ (ch.historyCount, 20);

    // At 0.01 the test expects thawed behaviour: the position becomes invalid, and five frames add
    // five rows.
    h.set ("seance", 0.01f);
    h.runFrames (5, mainNoise);
    EXPECT_FALSE (ch.scrubPosValid);
    EXPECT_EQ (ch.historyCount, 25);
    EXPECT_EQ (ch.historyWritePos, 25);

    // With 25 rows, a half freeze targets 0.5 * 24 = 12; with no valid position to glide from, the
    // position jumps straight there.
    h.set ("seance", 0.5f);
    h.runFrames (1, mainNoise);
    EXPECT_EQ (ch.scrubPos, 12.0f);
}

TEST (ScrubTransitions, PrepareAtAnotherRateEmptiesTheHistoryButKeepsTheWobblePhase)
{
    Harness h;
    h.runFrames (200, mainNoise);
    h.set ("seance", 0.5f);
    // Release 7 runs the wobble, so the phase moves while frozen and the check after preparing is
    // not trivially zero.
    h.set ("release", 7.0f);
    h.runFrames (9, mainNoise);

    const auto phase = h.channel (0).wobblePhase;
    ASSERT_GT (phase, 0.0f);

    h.processor.prepareToPlay (48000.0, 512);
    EXPECT_EQ (h.channel (0).historyCount, 0);
    EXPECT_FALSE (h.channel (0).hasNimbre);
    EXPECT_EQ (h.channel (0).wobblePhase, phase);
}

TEST (ScrubTransitions, SingleHeldSpectrumRotatesByAQuarterTurnPerBinAndFrame)
{
    Harness h;
    // One frame leaves a single row, too few to interpolate between.
    h.runFrames (1, mainNoise);
    const auto& ch = h.channel (0);
    ASSERT_EQ (ch.historyCount, 1);

    const auto heldMag = ch.nimbreMag;
    auto expectedPhase = ch.nimbrePhase;
    h.set ("seance", 0.5f);

    for (int frame = 0; frame < 6; ++frame)
    {
        const auto before = ch.nimbrePhase;
        h.runFrames (1, mainNoise);

        // The expected phase builds up by the same per-bin rotation each frame, wrapped after each
        // step.
        for (size_t b = 0; b < 1025; ++b)
            expectedPhase[b] = advanced (expectedPhase[b], (int) b);

        EXPECT_FALSE (ch.scrubPosValid);
        EXPECT_EQ (ch.nimbreMag, heldMag);
        EXPECT_EQ (ch.nimbrePhase, expectedPhase);

        // Bin 1 turns by a quarter, bin 2 by a half turn.
        const auto turn1 = std::remainder (ch.nimbrePhase[1] - before[1], twoPi);
        // The absolute value is taken because a half turn may wrap to either -pi or pi.
        const auto turn2 = std::abs (std::remainder (ch.nimbrePhase[2] - before[2], twoPi));
        EXPECT_NEAR (turn1, pi / 2.0f, 1.0e-5f);
        EXPECT_NEAR (turn2, pi, 1.0e-5f);
    }
}

//==============================================================================
struct TempoCase
{
    const char* name;
    double sampleRate;
    juce::Optional<double> recordingBpm;   // reported while recording
    bool reportsPosition;                  // while frozen
    juce::Optional<double> frozenBpm;      // reported while frozen
    float expectedPosition;                // Freeze at 1: (bar frames - 1)
};

class TempoSpan : public testing::TestWithParam<TempoCase> {};

TEST_P (TempoSpan, FreezeAtOneSitsAtTheEndOfTheFirstBar)
{
    const auto& param = GetParam();
    // The bar length follows the rate: at 48 kHz the expected 186 means a 187-frame bar.
    Harness h (Layout::stereo, param.sampleRate);
    // The tempo reported while recording is the one kept when the frozen host reports none.
    h.playHead.bpm = param.recordingBpm;
    h.runFrames (600, mainNoise);

    // Changes made here take effect on the first frozen frame.
    h.playHead.reportsPosition = param.reportsPosition;
    h.playHead.bpm = param.frozenBpm;
    h.set ("seance", 1.0f);
    h.runFrames (1, mainNoise);

    EXPECT_EQ (h.channel (0).scrubPos, param.expectedPosition);
    EXPECT_EQ (h.channel (1).scrubPos, param.expectedPosition);
}

// At 20 BPM a bar outgrows the 512-row ring, so those cases stop at the newest row, 511; a missing
// tempo or position keeps the 60 BPM reported while recording.
INSTANTIATE_TEST_SUITE_P (Tempi, TempoSpan, testing::Values (
    TempoCase { "Default120", 44100.0, {}, true, {}, 171.0f },
    TempoCase { "At48kHz", 48000.0, 120.0, true, 120.0, 186.0f },
    TempoCase { "At60", 44100.0, 120.0, true, 60.0, 343.0f },
    TempoCase { "At97", 44100.0, 120.0, true, 97.0, 212.0f },
    TempoCase { "SlowerThanTwentyIsTwenty", 44100.0, 120.0, true, 5.0, 511.0f },
    TempoCase { "NotANumberIsTwenty", 44100.0, 120.0, true, std::nan (""), 511.0f },
    TempoCase { "NoTempoKeepsTheLast", 44100.0, 60.0, true, {}, 343.0f },
    TempoCase { "NoPositionKeepsTheLast", 44100.0, 60.0, false, {}, 343.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (TempoSpan, HalvingTheTempoWhileFrozenDoublesTheSpan)
{
    Harness h;
    h.runFrames (600, mainNoise);
    h.set ("seance", 1.0f);
    h.runFrames (1, mainNoise);
    ASSERT_EQ (h.channel (0).scrubPos, 171.0f);

    // Halving the tempo moves the target from 171 to 343 frames.
    h.playHead.bpm = 60.0;
    auto expected = 171.0f;

    for (int frame = 0; frame < 30; ++frame)
    {
        h.runFrames (1, mainNoise);
        // Each frame the position glides a quarter of the remaining distance: 171 + 0.25 * 172 =
        // 214 after the first frame.
        expected = expected + 0.25f * (343.0f - expected);
        ASSERT_EQ (h.channel (0).scrubPos, expected) << "frame " << frame;
    }
}

//==============================================================================
struct WobbleCase
{
    const char* name;
    float mode;            // 0 sync, 1 free
    // In sync mode the cases use 7 for a bar of 172 frames, 3 for a sixteenth of 10.75 and 1 for a
    // sixty-fourth of 2.6875; 0 stops the wobble.
    float release;
    // Given in 0 to 1: 1 yields 344.53125 frames, and 0 yields the two-frame floor.
    float freeMsNormalised;
    float shape;
    float expectedPeriod;  // frames
};

class Wobble : public testing::TestWithParam<WobbleCase> {};

TEST_P (Wobble, SwingsTheScrubTargetByHalfAPeriod)
{
    const auto& param = GetParam();
    Harness h;
    h.runFrames (200, mainNoise);

    h.set ("wobbleMode", param.mode);
    h.set ("release", param.release);
    h.processor.apvts.getParameter ("wobbleFreeMs")->setValueNotifyingHost (param.freeMsNormalised);
    h.set ("wobbleShape", param.shape);
    h.set ("seance", 0.5f);
    ASSERT_EQ (h.value ("seance"), 0.5f);

    // The replica is built with the expected period, so a wrong period shows up as a phase
    // mismatch.
    WobbleReplica replica { param.expectedPeriod, (int) param.shape };
    const auto& ch = h.channel (0);
    auto position = 0.0f;

    for (int frame = 0; frame < 400; ++frame)
    {
        h.runFrames (1, mainNoise);

        const auto w = replica.next();
        // The target is half the 171-frame span plus the swing, kept inside the 200 recorded rows.
        const auto target = juce::jlimit (0.0f, 199.0f, 171.0f * 0.5f + w);
        // The first frozen frame jumps to the target; later frames glide a quarter of the way.
        position = frame == 0 ? target : position + 0.25f * (target - position);

        ASSERT_EQ (ch.wobblePhase, replica.phase) << "frame " << frame;
        // The display shows the swing as a fraction of the span.
        ASSERT_EQ (h.processor.feeds.wobbleDisplay.load(), w / 171.0f) << "frame " << frame;
        ASSERT_EQ (ch.scrubPos, position) << "frame " << frame;
        ASSERT_LE (std::abs (w), 0.5f * param.expectedPeriod);
    }
}

INSTANTIATE_TEST_SUITE_P (Shapes, Wobble, testing::Values (
    WobbleCase { "SyncBarSawUp", 0.0f, 7.0f, 0.0f, 1.0f, 172.0f },
    WobbleCase { "SyncSixteenthTriangle", 0.0f, 3.0f, 0.0f, 0.0f, 10.75f },
    WobbleCase { "SyncSixtyFourthSawDown", 0.0f, 1.0f, 0.0f, 2.0f, 2.6875f },
    WobbleCase { "FreeFourSecondsSawUp", 1.0f, 0.0f, 1.0f, 1.0f, 344.53125f },
    WobbleCase { "FreeOneMillisecondIsTwoFrames", 1.0f, 7.0f, 0.0f, 0.0f, 2.0f }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Wobble, BarLongSawUpRampsAcrossPlusMinusHalfABarThenJumpsBack)
{
    Harness h;
    h.runFrames (200, mainNoise);
    h.set ("release", 7.0f);
    h.set ("wobbleShape", 1.0f);
    h.set ("seance", 0.5f);

    std::vector<float> offsets;

    for (int frame = 0; frame < 300; ++frame)
    {
        h.runFrames (1, mainNoise);
        offsets.push_back (h.processor.feeds.wobbleDisplay.load());
    }

    int jumps = 0;

    for (size_t k = 1; k < offsets.size(); ++k)
    {
        // With a 172-frame period, the rising saw steps 1/171 per frame and wraps once in 300
        // frames.
        const auto step = offsets[k] - offsets[k - 1];

        if (step < 0.0f)
        {
            ++jumps;
            EXPECT_NEAR (step, -171.0f / 171.0f, 1.0e-3f);    // from +86/171 back to -86/171 + 1/171
        }
        else
        {
            EXPECT_NEAR (step, 1.0f / 171.0f, 1.0e-5f);
        }
    }

    // Sampled once per frame, the ramp's ends lie within one step of +-86/171.
    EXPECT_EQ (jumps, 1);
    // The first sample is -85/171 and the last one before the wrap is +86/171, so these bound the
    // ramp.
    const auto lowest = *std::min_element (offsets.begin(), offsets.end());
    const auto highest = *std::max_element (offsets.begin(), offsets.end());
    EXPECT_GE (lowest, -86.0f / 171.0f - 1.0e-5f);
    EXPECT_LE (lowest, -85.0f / 171.0f + 1.0e-5f);
    EXPECT_GE (highest, 85.0f / 171.0f - 1.0e-5f);
    EXPECT_LE (highest, 86.0f / 171.0f + 1.0e-5f);
}

TEST (Wobble, ReleaseZeroResetsThePhaseWhileScrubbing)
{
    Harness h;
    h.runFrames (200, mainNoise);
    h.set ("release", 7.0f);
    h.set ("wobbleShape", 1.0f);
    h.set ("seance", 0.5f);
    h.runFrames (20, mainNoise);
    ASSERT_GT (h.channel (0).wobblePhase, 0.0f);

    // Release 0 stops the wobble: phase, offset and display all return to zero on the next frame.
    h.set ("release", 0.0f);
    h.runFrames (1, mainNoise);
    EXPECT_EQ (h.channel (0).wobblePhase, 0.0f);
    EXPECT_EQ (h.channel (0).wobbleOffset, 0.0f);
    EXPECT_EQ (h.processor.feeds.wobbleDisplay.load(), 0.0f);

    // Thawing keeps the phase; the offset only moves while scrubbing.
    h.set ("release", 7.0f);
    // Restarted from a zero phase, one frame puts the offset at the replica's first value, -85
    // over 171.
    h.runFrames (1, mainNoise);
    WobbleReplica replica { 172.0f, 1 };
    const auto w = replica.next();
    EXPECT_EQ (h.channel (0).wobbleOffset, w / 171.0f);

    // Three unfrozen frames must leave the phase at the replica's single step and the display at
    // its last value.
    h.set ("seance", 0.0f);
    h.runFrames (3, mainNoise);
    EXPECT_EQ (h.channel (0).wobblePhase, replica.phase);
    EXPECT_EQ (h.processor.feeds.wobbleDisplay.load(), w / 171.0f);
}
