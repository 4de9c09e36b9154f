/*
 * Checks how a frozen sound travels through saved state, using a Harness for each instance and
 * plain byte compares of its spectral history. recordAndFreeze fills that history and then
 * freezes, save and restore wrap the processor's state calls, and historyOf reads a channel's ring
 * oldest row first so two instances can be compared with bitsEqual. blockOf and textOf add or
 * strip the binary wrapper around the state's XML text, so hand-edited XML can be restored. The
 * damaged-sound cases each start from one valid four-row block built once and alter a single
 * attribute, element or sample before restoring it.
 */
#include "fixtures/BlocksBeforeHeldSound.h"
#include "processor/HeldSoundState.h"
#include "support/ProcessorHarness.h"

#include <cmath>
#include <algorithm>
#include <cstring>

using hollowmere::test::Harness;
using hollowmere::test::Layout;
using hollowmere::test::noise;
using hollowmere::test::SignalFn;

/*
    A frozen sound saved with the state: rebuilt bit for bit at the recorded rate, mixed or spread
    across another channel count, waiting through the first prepare, and ignored whole when the
    block's sound is damaged, while the parameters restore and the history stays as it was.
*/
namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    const SignalFn mainSound = [] (int c, juce::int64 t)
    {
        // The two channels carry different tones, 440 Hz and 660 Hz, so a stereo sound differs
        // from its mono mean and a swapped or averaged channel shows up in the compare.
        return noise (3, c, t, 0.2f) + 0.4f * (float) std::sin (twoPi * (c == 0 ? 440.0 : 660.0) * (double) t / 44100.0);
    };

    // A different seed and level from mainSound, so history recorded from it cannot be mistaken
    // for the saved rows.
    const SignalFn otherSound = [] (int c, juce::int64 t) { return noise (8, c, t, 0.5f); };
    const SignalFn silence = [] (int, juce::int64) { return 0.0f; };

    juce::MemoryBlock save (HollowmereProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    void restore (HollowmereProcessor& processor, const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    juce::MemoryBlock blockOf (const juce::String& text)
    {
        juce::MemoryOutputStream out;
        // The wrapper is a 4-byte int, then the text's UTF-8 byte count, then the text and one
        // zero byte, which is the 8-byte head and 1-byte tail that textOf strips.
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getNumBytesAsUTF8());
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    juce::String textOf (const juce::MemoryBlock& block)
    {
        // Skips the two 4-byte ints at the front and drops the trailing zero byte, hence size
        // minus 9.
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    /** The history of a channel, oldest row first: magnitudes then phases, row after row. */
    std::vector<float> historyOf (const ChannelSpectral& channel)
    {
        std::vector<float> rows;
        const auto count = channel.historyCount;

        for (int k = 0; k < count; ++k)
        {
            // Adding two ring lengths keeps the index from going negative before the modulo. If
            // historyWritePos is 3 and count is 5, k = 0 gives 3 - 5 = -2, which wraps to the row
            // two before the end of the ring, the oldest row still held.
            const auto row = (size_t) ((channel.historyWritePos - count + k + 2 * EngineConstants::historyRows) % EngineConstants::historyRows);
            rows.insert (rows.end(), channel.historyMag[row], channel.historyMag[row] + EngineConstants::numBins);
            rows.insert (rows.end(), channel.historyPhase[row], channel.historyPhase[row] + EngineConstants::numBins);
        }

        return rows;
    }

    bool bitsEqual (const std::vector<float>& a, const std::vector<float>& b)
    {
        // memcmp compares bit patterns rather than float values, so +0 and -0 count as different
        // and a NaN can compare equal to itself, which is what "bit for bit" needs.
        return a.size() == b.size() && std::memcmp (a.data(), b.data(), a.size() * sizeof (float)) == 0;
    }

    /** Records `frames` frames (in blocks of 300 samples, so frames straddle blocks), then freezes. */
    void recordAndFreeze (Harness& h, int frames, const SignalFn& sound, const SignalFn& sidechain = {})
    {
        h.set ("haunt", 0.7f);
        h.set ("drift", 0.5f);

        // The history gets one row per hop, so this many input samples yields the requested number
        // of frames.
        const auto total = (juce::int64) frames * EngineConstants::hopSize;

        // Each block is at most 300 samples and the last one is cut to land exactly on total, so
        // frame edges fall inside blocks.
        while (h.samplesProcessed < total)
            h.run ((int) std::min<juce::int64> (300, total - h.samplesProcessed), sound, sidechain);

        // The freeze comes after the recording, and two more frames run so it is in force before
        // the caller saves.
        h.set ("seance", 0.5f);
        h.runFrames (2, sound, sidechain);
    }

    struct RebuildCase
    {
        const char* name;
        Layout layout;
        int frames;
        bool sidechainSource;
    };

    void PrintTo (const RebuildCase& c, std::ostream* os) { *os << c.name; }
}

//==============================================================================
class HeldSoundRebuild : public testing::TestWithParam<RebuildCase> {};

TEST_P (HeldSoundRebuild, RowsComeBackBitForBitAtTheRecordedRate)
{
    const auto& param = GetParam();
    Harness original (param.layout);

    // In this case the sidechain carries mainSound and the main input carries otherSound, so the
    // saved rows must come from the sidechain.
    if (param.sidechainSource)
        original.set ("source", 1.0f);

    recordAndFreeze (original, param.frames, param.sidechainSource ? otherSound : mainSound,
                     param.sidechainSource ? mainSound : SignalFn {});
    const auto block = save (original.processor);

    Harness restored (param.layout);
    // The restored instance first records its own history, so the restore has something to
    // replace.
    restored.runFrames (3, otherSound);
    restore (restored.processor, block);
    restored.runFrames (1, otherSound);

    for (int c = 0; c < original.outputChannels(); ++c)
    {
        // The count is capped at the ring size, which the 600-frame case exceeds so that its ring
        // wraps around.
        EXPECT_EQ (restored.channel (c).historyCount, juce::jmin (param.frames, EngineConstants::historyRows));
        EXPECT_TRUE (restored.channel (c).hasNimbre);
        EXPECT_TRUE (bitsEqual (historyOf (restored.channel (c)), historyOf (original.channel (c)))) << "channel " << c;
    }

    // Still frozen on the restored sound: saving again carries the same sound, encoded alike.
    EXPECT_EQ (save (restored.processor), block);
}

INSTANTIATE_TEST_SUITE_P (Sounds, HeldSoundRebuild, testing::Values (
    RebuildCase { "OneRow", Layout::mono, 1, false },
    RebuildCase { "MonoShortHistory", Layout::mono, 37, false },
    RebuildCase { "StereoRingWrappedAround", Layout::stereo, 600, false },
    RebuildCase { "StereoSidechainSource", Layout::stereo, 90, true }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
TEST (HeldSound, AStereoSoundPlaysMonoAsTheMeanAndAMonoSoundFeedsBothSides)
{
    Harness stereo (Layout::stereoNoSidechain);
    recordAndFreeze (stereo, 40, mainSound);
    const auto stereoBlock = save (stereo.processor);

    // What a mono instance records of (left + right) / 2 is what the stereo sound plays as in mono.
    const SignalFn mean = [] (int, juce::int64 t) { return (mainSound (0, t) + mainSound (1, t)) * 0.5f; };
    Harness monoReference (Layout::mono);
    recordAndFreeze (monoReference, 40, mean);

    Harness mono (Layout::mono);
    restore (mono.processor, stereoBlock);
    // The history is read after one frame has played following the restore, as in the rebuild
    // test.
    mono.runFrames (1, otherSound);
    EXPECT_TRUE (bitsEqual (historyOf (mono.channel (0)), historyOf (monoReference.channel (0))));

    Harness spread (Layout::stereoNoSidechain);
    restore (spread.processor, save (monoReference.processor));
    spread.runFrames (1, otherSound);

    for (int c = 0; c < 2; ++c)
        EXPECT_TRUE (bitsEqual (historyOf (spread.channel (c)), historyOf (monoReference.channel (0)))) << "channel " << c;
}

TEST (HeldSound, ASoundRestoredBeforeThePrepareIsBuiltByIt)
{
    Harness original (Layout::mono);
    recordAndFreeze (original, 50, mainSound);
    const auto block = save (original.processor);
    const auto expected = historyOf (original.channel (0));

    // As a host opens a project: layout, state, then the first prepare.
    HollowmereProcessor opened;
    // A mono main input with the second input bus disabled and a mono output.
    juce::AudioProcessor::BusesLayout buses;
    buses.inputBuses.add (juce::AudioChannelSet::mono());
    buses.inputBuses.add (juce::AudioChannelSet::disabled());
    buses.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (opened.setBusesLayout (buses));
    restore (opened, block);
    EXPECT_EQ (save (opened), block);    // saved again before it ever played, the sound stays
    opened.prepareToPlay (44100.0, 512);
    EXPECT_TRUE (bitsEqual (historyOf (opened.engine.getChannels()[0]), expected));

    // A host that then prepares at the session's rate gets the same sound at that rate...
    opened.prepareToPlay (48000.0, 512);
    // The expression traces to 49 * 512 = 25088 samples, which become 27306 at 48 kHz, that is 53
    // whole 512-sample hops plus one, so 54 rows.
    EXPECT_EQ (opened.engine.getChannels()[0].historyCount, (int) ((49 * 512) * 48000.0 / 44100.0) / 512 + 1);

    // ...but once something was recorded over it, another rate forgets the history as ever.
    juce::AudioBuffer<float> buffer (1, 512);
    juce::MidiBuffer midi;
    // Setting seance to 0 releases the freeze, and the four blocks then record otherSound over the
    // restored history.
    opened.apvts.getParameter ("seance")->setValueNotifyingHost (0.0f);

    for (int b = 0; b < 4; ++b)
    {
        for (int i = 0; i < 512; ++i)
            buffer.setSample (0, i, otherSound (0, b * 512 + i));

        opened.processBlock (buffer, midi);
    }

    opened.prepareToPlay (96000.0, 512);
    EXPECT_EQ (opened.engine.getChannels()[0].historyCount, 0);

    // Restored after a prepare, then prepared again before any block: the prepare installs it.
    Harness reprepared (Layout::mono);
    restore (reprepared.processor, block);
    EXPECT_EQ (save (reprepared.processor), block);
    // The second prepare keeps the same rate but changes the block size, and the sound must still
    // arrive intact.
    reprepared.processor.prepareToPlay (44100.0, 1024);
    EXPECT_TRUE (bitsEqual (historyOf (reprepared.channel (0)), expected));
}

TEST (HeldSound, BlocksWithoutASoundRestoreTheirParametersAndLeaveTheHistoryAlone)
{
    // Blocks as the plug-in wrote them before they could carry a sound, restored into an
    // instance that holds a recorded one.
    Harness h (Layout::stereoNoSidechain);
    recordAndFreeze (h, 30, mainSound);
    h.set ("seance", 0.0f);
    h.runFrames (10, mainSound);
    const auto before = historyOf (h.channel (0));

    // The frame after this restore records another row, because nothing is frozen, so recorded
    // ends up a different size from before.
    restore (h.processor, blockOf (BlocksBeforeHeldSound::notFrozen));
    h.runFrames (1, silence);
    // 0.3 is the drift stored in that block; recordAndFreeze had set 0.5.
    EXPECT_FLOAT_EQ (h.value ("drift"), 0.3f);

    // Not frozen: the block is byte for byte what the plug-in always wrote.
    EXPECT_EQ (textOf (save (h.processor)), juce::String (BlocksBeforeHeldSound::notFrozen));

    // Haunt is moved away from the block's value so the restore of 0.9 can be seen.
    h.set ("haunt", 0.2f);
    const auto recorded = historyOf (h.channel (0));
    restore (h.processor, blockOf (BlocksBeforeHeldSound::frozen));
    h.runFrames (2, otherSound);
    EXPECT_FLOAT_EQ (h.value ("seance"), 0.6f);
    EXPECT_FLOAT_EQ (h.value ("haunt"), 0.9f);
    // The frozen block carries no sound, so the history must still be exactly what was recorded
    // before the restore.
    EXPECT_TRUE (bitsEqual (historyOf (h.channel (0)), recorded));
    EXPECT_NE (recorded.size(), before.size());

    // A fresh instance holds no sound, so it saves the frozen block exactly as it was written.
    HollowmereProcessor fresh;
    restore (fresh, blockOf (BlocksBeforeHeldSound::frozen));
    EXPECT_EQ (textOf (save (fresh)), juce::String (BlocksBeforeHeldSound::frozen));
}

//==============================================================================
namespace
{
    struct BadSound
    {
        const char* name;
        std::function<juce::String (const juce::String& text, const juce::String& samples)> damage;
    };

    void PrintTo (const BadSound& c, std::ostream* os) { *os << c.name; }

    /** A valid frozen block of 4 mono rows, the base64 of its samples, its rate attribute. */
    struct ValidBlock
    {
        juce::String text, samples, rate;
    };

    const ValidBlock& validBlock()
    {
        // The function-local static runs the lambda once, so every damaged case starts from the
        // same rendered block.
        static const auto block = []
        {
            Harness h (Layout::mono);
            recordAndFreeze (h, 4, mainSound);
            const auto text = textOf (save (h.processor));
            // Takes the base64 text between samples=" and the next quote.
            const auto samples = text.fromFirstOccurrenceOf ("samples=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            // Keeps the closing quote, so the whole attribute can be replaced without touching any
            // other number.
            const auto rate = "sampleRate=\"" + text.fromFirstOccurrenceOf ("sampleRate=\"", false, false).upToFirstOccurrenceOf ("\"", true, false);
            return ValidBlock { text, samples, rate };
        }();

        return block;
    }

    /** The text with the held sound's element replaced by the material's, as it encodes. */
    juce::String withMaterial (const juce::String& text, HeldMaterial material)
    {
        // Everything from "<HeldSound" through the end of "</HeldSound>" is swapped for the newly
        // encoded element, and the text around it stays as it was.
        const auto start = text.indexOf ("<HeldSound");
        const auto end = text.indexOf ("</HeldSound>") + juce::String ("</HeldSound>").length();
        return text.substring (0, start) + juce::String (HeldSoundState::encode (material)) + text.substring (end);
    }

    HeldMaterial fourRows (float sample)
    {
        HeldMaterial material;
        material.sampleRate = 44100.0;
        material.rows = 4;
        // Four rows' worth of samples at a harmless 0.1, with only index 100 carrying the bad
        // value, so that one sample alone must make the whole sound rejected.
        material.channels.assign (1, std::vector<float> ((size_t) SourceRecording::samplesForRows (4), 0.1f));
        material.channels[0][100] = sample;
        return material;
    }
}

class HeldSoundDamaged : public testing::TestWithParam<BadSound> {};

TEST_P (HeldSoundDamaged, TheParametersRestoreAndTheHistoryStaysAsItWas)
{
    const auto& valid = validBlock();
    // The rate attribute is first reset to a fixed "44100.0", so the rate cases find the exact
    // text they replace whatever the saved rate was written as.
    const auto damaged = GetParam().damage (valid.text.replace (valid.rate, "sampleRate=\"44100.0\""), valid.samples);
    // A replace that found nothing would leave a valid block, and the test would then prove
    // nothing.
    ASSERT_NE (damaged, valid.text);

    Harness h (Layout::stereoNoSidechain);
    // Twenty frames give this instance a history of its own that the damaged restore must leave
    // alone, and haunt 0.1 differs from the block's value.
    h.runFrames (20, otherSound);
    h.set ("haunt", 0.1f);
    const auto before = historyOf (h.channel (1));

    restore (h.processor, blockOf (damaged));
    // 4096 samples run after the restore, and every output sample must be finite.
    const auto out = h.run (4096, otherSound);

    // 0.7 and 0.5 are the haunt and seance that recordAndFreeze wrote into the valid block, so the
    // parameters restore even though its sound is rejected.
    EXPECT_FLOAT_EQ (h.value ("haunt"), 0.7f);
    EXPECT_FLOAT_EQ (h.value ("seance"), 0.5f);
    EXPECT_TRUE (bitsEqual (historyOf (h.channel (1)), before));

    for (int c = 0; c < out.getNumChannels(); ++c)
        for (int i = 0; i < out.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (out.getSample (c, i)));
}

// Each row alters the valid block in one way the decoder must reject: bad base64, wrong or
// out-of-range counts, an unknown version, out-of-range or unparsable rates, wrong channel
// elements, or a non-finite or huge sample.
INSTANTIATE_TEST_SUITE_P (Table, HeldSoundDamaged, testing::Values (
    BadSound { "NotBase64", [] (auto text, auto samples) { return text.replace (samples, "!" + samples.substring (1)); } },
    BadSound { "SamplesCutShort", [] (auto text, auto samples) { return text.replace (samples, samples.dropLastCharacters (4)); } },
    BadSound { "MoreRowsThanSamples", [] (auto text, auto) { return text.replace ("rows=\"4\"", "rows=\"5\""); } },
    BadSound { "NoRows", [] (auto text, auto) { return text.replace ("rows=\"4\"", "rows=\"0\""); } },
    BadSound { "RowsBeyondTheRing", [] (auto text, auto) { return text.replace ("rows=\"4\"", "rows=\"513\""); } },
    BadSound { "RowsNotANumber", [] (auto text, auto) { return text.replace ("rows=\"4\"", "rows=\"4e0\""); } },
    BadSound { "UnknownVersion", [] (auto text, auto) { return text.replace ("version=\"1\"", "version=\"2\""); } },
    BadSound { "RateTooLow", [] (auto text, auto) { return text.replace ("sampleRate=\"44100.0\"", "sampleRate=\"7999.0\""); } },
    BadSound { "RateTooHigh", [] (auto text, auto) { return text.replace ("sampleRate=\"44100.0\"", "sampleRate=\"384001\""); } },
    BadSound { "RateOverflowing", [] (auto text, auto) { return text.replace ("sampleRate=\"44100.0\"", "sampleRate=\"1e99999999999\""); } },
    BadSound { "RateNotANumber", [] (auto text, auto) { return text.replace ("sampleRate=\"44100.0\"", "sampleRate=\"nan\""); } },
    BadSound { "FiveChannels", [] (auto text, auto samples)
    {
        // The channel element is rebuilt exactly as encode writes it, so the replace finds it and
        // repeats it five times.
        const auto channel = "<Channel samples=\"" + samples + "\"/>";
        return text.replace (channel, channel + channel + channel + channel + channel);
    } },
    BadSound { "NoChannel", [] (auto text, auto samples) { return text.replace ("<Channel samples=\"" + samples + "\"/>", ""); } },
    BadSound { "ChannelUnderAnotherTag", [] (auto text, auto) { return text.replace ("<Channel ", "<Chanel "); } },
    BadSound { "NotFiniteSample", [] (auto text, auto) { return withMaterial (text, fourRows (std::numeric_limits<float>::quiet_NaN())); } },
    BadSound { "InfiniteSample", [] (auto text, auto) { return withMaterial (text, fourRows (std::numeric_limits<float>::infinity())); } },
    BadSound { "HugeSample", [] (auto text, auto) { return withMaterial (text, fourRows (1.0e30f)); } }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });
