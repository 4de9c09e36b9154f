/*
 * End-to-end tests of the render tool. Each test writes its inputs into a fresh temporary
 * directory, runs the tool there through runRenderer, and checks the exit code, the one-line
 * messages, and the audio, preset or image files it leaves. Local helpers build signals and
 * hand-made WAV files, and measure the energy of a tone or the period of a spectral swing. Timing
 * checks rest on latency and tail: a plain render is tail samples longer than its input and lined
 * up with it, while --keep-latency also shifts the input by latency samples.
 */
#include "RenderRun.h"
#include "../support/SignalMeasures.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <juce_dsp/juce_dsp.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <set>

namespace
{
    // Used only as offsets in the expectations: the input appears latency samples late with
    // --keep-latency, and every render ends tail samples after its input.
    constexpr int latency = 2047;
    constexpr int tail = 2048;

    /** A signal with some of everything: two tones, noise, and a step, at most 0.6 in size. */
    juce::AudioBuffer<float> makeSignal (int numChannels, int numSamples, double rate)
    {
        // A fixed seed gives every run the same signal. The peak is at most 0.3 + 0.1 + 0.2 = 0.6,
        // from tone, noise and step.
        juce::Random random (99);
        juce::AudioBuffer<float> signal (numChannels, numSamples);

        // Channel c gets its own tone, 220 Hz on channel 0 and 330 Hz on channel 1, so swapped or
        // merged channels show up.
        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                signal.setSample (c, i, (float) (0.3 * std::sin (juce::MathConstants<double>::twoPi * (220.0 + 110.0 * c) * i / rate)
                                                 + 0.1 * (random.nextDouble() * 2.0 - 1.0)
                                                 + (i > numSamples / 2 ? 0.2 : 0.0)));

        return signal;
    }

    /**
        A WAV file written byte by byte, for encodings the framework cannot write: a format tag
        and sample size of any kind, and a data chunk that may promise more frames than it holds.
    */
    void writeRawWav (const juce::File& file, int formatTag, int bitsPerSample, int framesPromised, int framesHeld)
    {
        // Always stereo at 44100 Hz. For 32-bit samples blockAlign is 2 × 32 / 8 = 8 bytes per
        // frame.
        constexpr int numChannels = 2, rate = 44100;
        const auto blockAlign = numChannels * bitsPerSample / 8;
        juce::MemoryOutputStream out;
        // The RIFF size and the data chunk size follow framesPromised; only framesHeld frames of
        // zero bytes follow. For cut.wav (4096 promised, 1000 held) the header claims 32768 data
        // bytes and the file carries 8000.
        out.write ("RIFF", 4);
        out.writeInt (36 + framesPromised * blockAlign);
        out.write ("WAVEfmt ", 8);
        out.writeInt (16);
        // The format tag and sample size are written as given, with no check that they match.
        out.writeShort ((short) formatTag);
        out.writeShort ((short) numChannels);
        out.writeInt (rate);
        out.writeInt (rate * blockAlign);
        out.writeShort ((short) blockAlign);
        out.writeShort ((short) bitsPerSample);
        out.write ("data", 4);
        out.writeInt (framesPromised * blockAlign);
        out.writeRepeatedByte (0, (size_t) (framesHeld * blockAlign));
        ASSERT_TRUE (file.replaceWithData (out.getData(), out.getDataSize()));
    }

    // Each test gets its own empty directory, created in SetUp and removed with everything in it
    // by TearDown.
    struct RenderToolTest : public ::testing::Test
    {
        void SetUp() override
        {
            // createTempFile only picks an unused name in the temp folder; the next line makes it
            // a directory, and a failing ASSERT there stops the test before it runs.
            directory = juce::File::createTempFile ("hollowmere-render-test");
            ASSERT_TRUE (directory.createDirectory());
        }

        void TearDown() override
        {
            directory.deleteRecursively();
        }

        juce::StringArray filesInDirectory() const
        {
            juce::StringArray names;

            // Hidden files count too: a failed render must not leave its temporary file behind.
            for (const auto& entry : juce::RangedDirectoryIterator (directory, false, "*", juce::File::findFilesAndDirectories))
                names.add (entry.getFile().getFileName());

            // Sorting makes the listing independent of the order the iterator returns, so two
            // listings compare equal when they hold the same names.
            names.sort (false);
            return names;
        }

        juce::File directory;
    };
}

// Every case must fail with its exit code and a single line that starts with the tool's name. It
// must contain the expected text and carry no note, and it must leave the directory exactly as it
// was.
TEST_F (RenderToolTest, BadInputFailsWithOneClearLineAndLeavesNoFile)
{
    // Fixtures, one per failure: a good stereo input, a 3-channel file, non-audio text, a text
    // file posing as an earlier output, and a mono file at another rate. There are also hand-made
    // WAVs that are truncated, hold no samples, or use unsupported encodings, an empty file, and a
    // directory with an audio name.
    writeAudio (directory.getChildFile ("in.wav"), makeSignal (2, 4096, 44100.0), 44100.0);
    writeAudio (directory.getChildFile ("three.wav"), makeSignal (3, 4096, 44100.0), 44100.0);
    directory.getChildFile ("junk.wav").replaceWithText ("not audio at all");
    directory.getChildFile ("kept.wav").replaceWithText ("an earlier render");
    writeAudio (directory.getChildFile ("fast.wav"), makeSignal (1, 4096, 48000.0), 48000.0);
    writeRawWav (directory.getChildFile ("cut.wav"), 3, 32, 4096, 1000);
    writeRawWav (directory.getChildFile ("header.wav"), 1, 16, 0, 0);
    writeRawWav (directory.getChildFile ("double.wav"), 3, 64, 4096, 4096);
    writeRawWav (directory.getChildFile ("alaw.wav"), 6, 8, 4096, 4096);
    writeRawWav (directory.getChildFile ("mulaw.wav"), 7, 8, 4096, 4096);
    directory.getChildFile ("empty.wav").create();
    directory.getChildFile ("folder.wav").createDirectory();

    // Each automation file breaks one rule of the SECONDS ID VALUE format. range.txt shows that
    // comment lines, blank lines and trailing comments still count toward the reported line
    // number, which is 3.
    const std::pair<const char*, const char*> automationFiles[] = {
        { "time.txt",    "abc haunt 0.5\n" },
        { "back.txt",    "1 haunt 0.5\n0.5 haunt 0.2\n" },
        { "unknown.txt", "0 bogus 1\n" },
        { "range.txt",   "# a comment\n\n0.25 haunt 3   # too much\n" },
        { "short.txt",   "0 haunt\n" },
        { "minus.txt",   "-1 haunt 0.5\n" },
        { "choice.txt",  "0 wobbleShape Square\n" },
    };

    for (const auto& [name, text] : automationFiles)
        directory.getChildFile (name).replaceWithText (text);

    struct Case
    {
        juce::StringArray arguments;
        int exitCode;
        const char* message;
    };

    // Messages are matched as substrings, so an entry ending in a quote only checks the text
    // before the file path the tool prints.
    const Case cases[] = {
        { { "missing.wav", "out.wav" },                              1, "cannot read '" },
        { { "junk.wav", "out.wav" },                                 1, "not a WAV or AIFF file" },
        { { "three.wav", "out.wav" },                                1, "refuses 3-channel audio" },
        { { "cut.wav", "out.wav" },                                  1, "cut.wav': the file is cut short: its header promises 4096 samples, it holds 1000" },
        { { "header.wav", "out.wav" },                               1, "header.wav': it holds no samples" },
        { { "empty.wav", "out.wav" },                                1, "empty.wav': the file is empty" },
        { { "double.wav", "out.wav" },                               1, "double.wav': it holds 64-bit float samples; give PCM or 32-bit float" },
        { { "alaw.wav", "out.wav" },                                 1, "alaw.wav': it holds A-law samples; give PCM or 32-bit float" },
        { { "mulaw.wav", "out.wav" },                                1, "mulaw.wav': it holds mu-law samples; give PCM or 32-bit float" },
        { { "folder.wav", "out.wav" },                               1, "folder.wav': it is a directory" },
        { { "in.wav", "folder.wav" },                                1, "folder.wav': it is a directory" },
        { { "--sidechain", "cut.wav", "in.wav", "out.wav" },         1, "cannot read sidechain '" },
        { { "--set", "bogus=1", "in.wav", "out.wav" },               1, "unknown parameter 'bogus'" },
        { { "--set", "haunt=1.5", "in.wav", "out.wav" },             1, "haunt=1.5 is out of range: 0.00 to 1.00" },
        { { "--set", "inputGain=-30", "in.wav", "out.wav" },         1, "inputGain=-30 is out of range: -24.0 to 12.0" },
        { { "--set", "haunt=much", "in.wav", "out.wav" },            1, "bad value 'much' for haunt" },
        { { "--set", "wobbleShape=Square", "in.wav", "out.wav" },    1, "bad value 'Square' for wobbleShape" },
        { { "--set", "haunt", "in.wav", "out.wav" },                 2, "bad setting 'haunt'" },
        { { "--block", "0", "in.wav", "out.wav" },                   2, "bad block size '0'" },
        { { "--block", "-64", "in.wav", "out.wav" },                 2, "bad block size '-64'" },
        { { "--block", "12x", "in.wav", "out.wav" },                 2, "bad block size '12x'" },
        { { "--block", "100000", "in.wav", "out.wav" },              2, "bad block size '100000'" },
        { { "--block" },                                             2, "--block needs a value" },
        { { "--loud", "in.wav", "out.wav" },                         2, "unknown option '--loud'" },
        { { "in.wav" },                                              2, "give one input file and one output file" },
        { { "--plugin", "nowhere.vst3", "in.wav", "out.wav" },       1, "no VST3 bundle at '" },
        { { "in.wav", "no-such-dir/out.wav" },                       1, "no such directory" },
        { { "--set", "haunt=2", "in.wav", "kept.wav" },              1, "haunt=2 is out of range" },
        { { "in.wav", "in.wav" },                                    2, "'in.wav' would overwrite an input" },
        { { "--sidechain", "missing.wav", "in.wav", "out.wav" },     1, "cannot read sidechain '" },
        { { "--sidechain", "junk.wav", "in.wav", "out.wav" },        1, "not a WAV or AIFF file" },
        { { "--sidechain", "three.wav", "in.wav", "out.wav" },       1, "has 3 channels: give mono or stereo" },
        { { "--sidechain", "fast.wav", "in.wav", "out.wav" },        1, "the sidechain runs at 48000 Hz and the input at 44100 Hz" },
        { { "--list-params", "--sidechain", "in.wav" },              2, "need an input and an output file" },
        { { "--bpm", "10", "in.wav", "out.wav" },                    2, "bad tempo '10': give beats per minute from 20 to 999" },
        { { "--bpm", "1000", "in.wav", "out.wav" },                  2, "bad tempo '1000'" },
        { { "--bpm", "fast", "in.wav", "out.wav" },                  2, "bad tempo 'fast'" },
        { { "--bpm", "1.2.3", "in.wav", "out.wav" },                 2, "bad tempo '1.2.3'" },
        { { "--automate", "missing.txt", "in.wav", "out.wav" },      1, "missing.txt': no such file" },
        { { "--automate", "time.txt", "in.wav", "out.wav" },         1, "time.txt', line 1: bad time 'abc'" },
        { { "--automate", "back.txt", "in.wav", "out.wav" },         1, "back.txt', line 2: time 0.5 goes back before 1 s" },
        { { "--automate", "unknown.txt", "in.wav", "out.wav" },      1, "unknown.txt', line 1: unknown parameter 'bogus'" },
        { { "--automate", "range.txt", "in.wav", "out.wav" },        1, "range.txt', line 3: haunt=3 is out of range" },
        { { "--automate", "short.txt", "in.wav", "out.wav" },        1, "short.txt', line 1: write SECONDS ID VALUE" },
        { { "--automate", "minus.txt", "in.wav", "out.wav" },        1, "minus.txt', line 1: bad time '-1'" },
        { { "--automate", "choice.txt", "in.wav", "out.wav" },       1, "choice.txt', line 1: bad value 'Square' for wobbleShape" },
        { { "--automate" },                                          2, "--automate needs a value" },
        { { "--preset", "missing.preset", "in.wav", "out.wav" },     1, "no such file" },
        { { "--preset", "junk.wav", "in.wav", "out.wav" },           1, "is not a Hollowmere preset" },
        { { "--preset", "in.wav", "--save-preset", "p.preset" },     1, "is not a Hollowmere preset" },
        { { "--save-preset", "no-such-dir/p.preset" },               1, "no such directory" },
        { { "--spectrogram", "out.jpg", "in.wav", "out.wav" },       2, "give a file name ending in .png" },
        { { "--spectrogram", "no-such-dir/s.png", "in.wav", "out.wav" }, 1, "no such directory" },
        { { "--spectrogram", "s.png", "--set", "haunt=9", "in.wav", "out.wav" }, 1, "haunt=9 is out of range" },
    };

    // Taken once after all fixtures exist, so any file a failing run creates, including a hidden
    // temporary one, makes the listings differ.
    const auto before = filesInDirectory();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" "));
        const auto result = runRenderer (directory, c.arguments);

        EXPECT_EQ (result.exitCode, c.exitCode);
        // Warnings carry "note:", and a failing run must print none of them, only its error.
        EXPECT_TRUE (result.output.startsWith ("hollowmere-render: ") && ! result.output.contains ("note:")) << result.output;
        EXPECT_TRUE (result.output.contains (c.message)) << result.output;
        // Trailing whitespace is trimmed first, so a single line ending in a newline still counts
        // as one line.
        EXPECT_EQ (result.output.trimEnd().indexOfChar ('\n'), -1) << result.output;
        EXPECT_EQ (filesInDirectory(), before);
    }

    // The case that renders into kept.wav fails on its settings, and the earlier file must survive
    // unchanged.
    EXPECT_EQ (directory.getChildFile ("kept.wav").loadFileAsString(), "an earlier render");
    EXPECT_TRUE (directory.getChildFile ("folder.wav").isDirectory());
}

// One configuration of the identity test. blockSize is a string because it goes straight onto the
// command line.
struct IdentityCase
{
    int numChannels;
    double sampleRate;
    bool aiff;
    const char* blockSize;

    // Lets gtest print each configuration readably instead of as raw bytes.
    friend void PrintTo (const IdentityCase& c, std::ostream* os)
    {
        *os << c.numChannels << " ch, " << c.sampleRate << " Hz, " << (c.aiff ? "AIFF" : "WAV") << ", block " << c.blockSize;
    }
};

class RenderToolIdentity : public RenderToolTest, public ::testing::WithParamInterface<IdentityCase> {};

// With haunt at 0 and fully wet, the output must equal the input within 1e-4, have the input's
// channels and rate, and end with tail samples of silence.
TEST_P (RenderToolIdentity, ReproducesTheInputLinedUpWithIt)
{
    const auto& param = GetParam();
    const auto input = makeSignal (param.numChannels, 30000, param.sampleRate);
    const auto inFile = directory.getChildFile (param.aiff ? "in.aiff" : "in.wav");
    writeAudio (inFile, input, param.sampleRate, param.aiff);

    const auto result = runRenderer (directory, { "--set", "haunt=0", "--set", "dryWet=1",
                                                  "--block", param.blockSize, inFile.getFileName(), "out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto output = readWav (directory.getChildFile ("out.wav"));
    ASSERT_EQ (output.audio.getNumChannels(), param.numChannels);
    EXPECT_EQ (output.sampleRate, param.sampleRate);
    // The output is exactly tail samples longer than the input, so with 30000 input samples it
    // holds 32048.
    ASSERT_EQ (output.audio.getNumSamples(), input.getNumSamples() + tail);

    // 24-bit AIFF input carries its own rounding of up to 6e-8; the pipeline adds up to 5e-5.
    for (int c = 0; c < param.numChannels; ++c)
        for (int i = 0; i < output.audio.getNumSamples(); ++i)
            ASSERT_NEAR (output.audio.getSample (c, i), i < input.getNumSamples() ? input.getSample (c, i) : 0.0f, 1.0e-4f)
                << "channel " << c << ", sample " << i;
}

// The configurations cover mono and stereo, three rates, WAV and 24-bit AIFF input, and a block
// size of 333 that is not a power of two.
INSTANTIATE_TEST_SUITE_P (RenderTool, RenderToolIdentity,
                          ::testing::Values (IdentityCase { 2, 48000.0, false, "512" },
                                             IdentityCase { 1, 44100.0, true, "333" },
                                             IdentityCase { 2, 96000.0, false, "4096" }));

// With --keep-latency the output keeps the processing delay: it is longer by latency + tail, and
// input sample i appears at i + latency.
TEST_F (RenderToolTest, KeepsTheRawDelayWhenAsked)
{
    const auto input = makeSignal (2, 10000, 44100.0);
    writeAudio (directory.getChildFile ("in.wav"), input, 44100.0);

    const auto result = runRenderer (directory, { "--keep-latency", "--set", "haunt=0", "in.wav", "raw.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto output = readWav (directory.getChildFile ("raw.wav"));
    ASSERT_EQ (output.audio.getNumSamples(), input.getNumSamples() + latency + tail);

    for (int c = 0; c < 2; ++c)
    {
        // Only the first 511 samples must be exactly zero; the rest of the delayed stretch is not
        // checked.
        for (int i = 0; i < 511; ++i)
            ASSERT_EQ (output.audio.getSample (c, i), 0.0f) << "sample " << i;

        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (output.audio.getSample (c, i + latency), input.getSample (c, i), 1.0e-4f) << "sample " << i;
    }
}

namespace
{
    /** Energy of one frequency in a stretch of a channel, by correlation with a complex tone. */
    double energyAt (const juce::AudioBuffer<float>& audio, int channel, int start, int length, double frequency, double rate)
    {
        // The sums correlate the stretch with a cosine and a sine at frequency. For a tone of
        // amplitude A filling the stretch, im comes to about A·length/2 and re to about 0, so the
        // result is about A²·length/4.
        double re = 0.0, im = 0.0;

        for (int i = start; i < start + length; ++i)
        {
            const auto phase = juce::MathConstants<double>::twoPi * frequency * i / rate;
            re += audio.getSample (channel, i) * std::cos (phase);
            im += audio.getSample (channel, i) * std::sin (phase);
        }

        return (re * re + im * im) / length;
    }

    double energy (const juce::AudioBuffer<float>& audio, int channel, int start, int length)
    {
        double sum = 0.0;

        for (int i = start; i < start + length; ++i)
            sum += audio.getSample (channel, i) * audio.getSample (channel, i);

        // Sum of squares over 2. For the same tone that is A²·length/2/2 = A²·length/4, matching
        // energyAt, so their ratio gives the share of the energy at that frequency.
        return sum / 2.0;   // scaled so that a pure tone gives what energyAt gives at its frequency
    }

    juce::AudioBuffer<float> tone (int numChannels, int numSamples, double frequency, double rate, float amplitude)
    {
        juce::AudioBuffer<float> signal (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                signal.setSample (c, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / rate));

        return signal;
    }

    juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude)
    {
        // Fixed seed, so every call gives the same noise, uniform within ±amplitude.
        juce::Random random (7);
        juce::AudioBuffer<float> signal (numChannels, numSamples);

        for (int c = 0; c < numChannels; ++c)
            for (int i = 0; i < numSamples; ++i)
                signal.setSample (c, i, amplitude * (random.nextFloat() * 2.0f - 1.0f));

        return signal;
    }
}

// A mono 1500 Hz sidechain fed to a sidechain-sourced render must put that tone into both output
// channels. The same render without the sidechain must not.
TEST_F (RenderToolTest, SidechainFeedsTheNimbreSpectrum)
{
    constexpr double rate = 44100.0;
    writeAudio (directory.getChildFile ("in.wav"), noise (2, 40000, 0.3f), rate);
    // The sidechain is 10000 samples shorter than the 40000-sample input, which triggers the
    // padding note checked below while the run still succeeds.
    writeAudio (directory.getChildFile ("sc.wav"), tone (1, 30000, 1500.0, rate, 0.5f), rate);

    const juce::StringArray settings { "--set", "source=Sidechain", "--set", "haunt=1", "--set", "dryWet=1" };
    auto withSidechain = settings;
    withSidechain.addArray ({ "--sidechain", "sc.wav", "in.wav", "fed.wav" });
    auto without = settings;
    without.addArray ({ "in.wav", "unfed.wav" });

    const auto fed = runRenderer (directory, withSidechain);
    ASSERT_EQ (fed.exitCode, 0) << fed.output;
    EXPECT_TRUE (fed.output.contains ("the sidechain is 10000 samples shorter than the input; padded with silence")) << fed.output;
    ASSERT_EQ (runRenderer (directory, without).exitCode, 0);

    // Where the mono sidechain plays, both output channels carry its tone; without it, no tone.
    const auto a = readWav (directory.getChildFile ("fed.wav")).audio;
    const auto b = readWav (directory.getChildFile ("unfed.wav")).audio;

    for (int c = 0; c < 2; ++c)
    {
        // The stretch is samples 10000 to 26384, inside the 30000 sidechain samples. Fed, more
        // than half of each channel's energy sits at 1500 Hz; unfed, less than 1 percent.
        EXPECT_GT (energyAt (a, c, 10000, 16384, 1500.0, rate), 0.5 * energy (a, c, 10000, 16384)) << "channel " << c;
        EXPECT_LT (energyAt (b, c, 10000, 16384, 1500.0, rate), 0.01 * energy (b, c, 10000, 16384)) << "channel " << c;
    }
}

namespace
{
    /** The period, in hops of 512 samples, of the loudest frequency's movement in a stretch. */
    double periodOfLoudestFrequency (const juce::AudioBuffer<float>& audio, int start, int numFrames)
    {
        // Frames of 2048 samples every 512 read channel 0 only. Frame f covers start + 512·f up to
        // 2047 further samples, so the caller must provide that many.
        constexpr int order = 11, size = 1 << order, hop = 512;
        juce::dsp::FFT fft (order);
        juce::dsp::WindowingFunction<float> window (size, juce::dsp::WindowingFunction<float>::hann);
        std::vector<double> track;

        for (int f = 0; f < numFrames; ++f)
        {
            // performFrequencyOnlyForwardTransform needs a buffer twice the FFT size; the upper
            // half stays zero as input.
            std::vector<float> frame (2 * size, 0.0f);

            for (int i = 0; i < size; ++i)
                frame[(size_t) i] = audio.getSample (0, start + f * hop + i);

            window.multiplyWithWindowingTable (frame.data(), size);
            fft.performFrequencyOnlyForwardTransform (frame.data());
            // Bin index of the loudest magnitude, searched from bin 1 up to bin 1023, so the DC
            // bin never wins.
            track.push_back ((double) std::distance (frame.begin(), std::max_element (frame.begin() + 1, frame.begin() + size / 2)));
        }

        // Removing the mean makes the autocorrelation swing around zero, which the trough search
        // below relies on.
        const auto mean = std::accumulate (track.begin(), track.end(), 0.0) / (double) track.size();

        for (auto& t : track)
            t -= mean;

        const auto correlation = [&] (int lag)
        {
            double sum = 0.0;

            for (size_t i = 0; i + (size_t) lag < track.size(); ++i)
                sum += track[i] * track[i + (size_t) lag];

            // Dividing by the number of overlapping pairs keeps long lags from looking weaker only
            // because they sum fewer terms.
            return sum / (double) (track.size() - (size_t) lag);
        };

        // The first lag past the first trough where the correlation peaks again.
        const auto zero = correlation (0);
        int lag = 1;

        // Steps past the first positive run to the first lag where the correlation is no longer
        // above zero.
        while (lag < numFrames / 2 && correlation (lag) > 0.0)
            ++lag;

        // From there, the first lag above 0.3 of the zero-lag value that is not below its
        // successor. Both loops stop at numFrames / 2, so a track with no repeat returns that
        // bound. The result is a whole number of hops.
        while (lag < numFrames / 2 && ! (correlation (lag) > 0.3 * zero && correlation (lag) >= correlation (lag + 1)))
            ++lag;

        return lag;
    }
}

TEST_F (RenderToolTest, TempoSetsTheWobblePeriod)
{
    // One second of a rising sweep is recorded, then frozen; the wobble (an eighth of a bar)
    // scrubs through it, so the output's loudest frequency swings once per wobble period.
    constexpr double rate = 44100.0;
    // For the first second the sweep's frequency rises as 200 · 20^t, from 200 Hz to 4000 Hz; the
    // phase is accumulated so the frequency changes without jumps. After that only faint noise
    // plays.
    const auto length = (int) (4.5 * rate);
    juce::AudioBuffer<float> input (1, length);
    juce::Random random (3);
    double phase = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const auto t = i / rate;
        phase += juce::MathConstants<double>::twoPi * 200.0 * std::pow (20.0, juce::jmin (t, 1.0)) / rate;
        input.setSample (0, i, t < 1.0 ? 0.5f * (float) std::sin (phase) : 0.01f * (random.nextFloat() * 2.0f - 1.0f));
    }

    writeAudio (directory.getChildFile ("sweep.wav"), input, rate);
    // Freeze goes from 0 to 0.5 at 1 s, when the sweep ends.
    directory.getChildFile ("freeze.txt").replaceWithText ("0 seance 0\n1.0 seance 0.5\n");

    std::map<int, double> periods;

    for (const auto bpm : { 60, 120 })
    {
        const auto result = runRenderer (directory, { "--bpm", juce::String (bpm), "--automate", "freeze.txt",
                                                      "--set", "haunt=1", "--set", "release=4",
                                                      "sweep.wav", "wobble.wav" });
        ASSERT_EQ (result.exitCode, 0) << result.output;
        // 240 frames from 1.5 s read up to sample 66150 + 239 · 512 + 2047 = 190565, inside the
        // 198450 rendered samples.
        periods[bpm] = periodOfLoudestFrequency (readWav (directory.getChildFile ("wobble.wav")).audio, (int) (1.5 * rate), 240);
    }

    // A bar of four beats at 44.1 kHz is 344 hops at 60 BPM and 172 at 120; an eighth of it is
    // 43 and 21.5 hops.
    EXPECT_NEAR (periods[60], 43.0, 1.0);
    // The result is a whole number of hops, so with a tolerance of 1 either 21 or 22 passes at 120
    // BPM.
    EXPECT_NEAR (periods[120], 21.5, 1.0);
}

// A parameter change in an automation file takes effect from the first block that starts at or
// after its time, ramping over that block.
TEST_F (RenderToolTest, AutomationLandsAtTheFirstBlockStartingAtItsTime)
{
    constexpr double rate = 44100.0;
    const auto input = makeSignal (1, 30000, rate);
    writeAudio (directory.getChildFile ("in.wav"), input, rate);
    // The fields here are separated by tabs, and the file opens with a comment line.
    directory.getChildFile ("gain.txt").replaceWithText ("# halve the output from 0.5 s\n0.5\toutputGain\t-6\n");

    const auto result = runRenderer (directory, { "--set", "haunt=0", "--automate", "gain.txt", "in.wav", "out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto output = readWav (directory.getChildFile ("out.wav")).audio;

    // -6 dB is a gain of about 0.501, not exactly one half.
    const auto half = juce::Decibels::decibelsToGain (-6.0f);

    // 0.5 s is sample 22050; the change reaches the plug-in with the block at 22528 and ramps
    // over it. The output gain acts on the delayed signal, so in the lined-up output the ramp
    // runs from 22528 - 2047 to 23040 - 2047.
    for (int i = 0; i < 30000; ++i)
    {
        // With blocks of 512 samples, 22050 falls inside the block from 22016, so the change lands
        // at 44 × 512 = 22528. Samples up to 20481 must be unchanged and samples from 20993
        // halved; the ramp between is not checked.
        if (i < 22528 - latency)
            ASSERT_NEAR (output.getSample (0, i), input.getSample (0, i), 1.0e-4f) << "sample " << i;
        else if (i >= 23040 - latency)
            ASSERT_NEAR (output.getSample (0, i), half * input.getSample (0, i), 1.0e-4f) << "sample " << i;
    }
}

TEST_F (RenderToolTest, BypassPlaysTheInputLinedUp)
{
    const auto input = makeSignal (2, 20000, 48000.0);
    writeAudio (directory.getChildFile ("in.wav"), input, 48000.0);

    // Bypass must win over settings that would change the sound, giving the input bit for bit in
    // the lined-up output.
    const auto result = runRenderer (directory, { "--bypass", "--set", "haunt=1", "--set", "whisper=1", "in.wav", "out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.output;
    const auto output = readWav (directory.getChildFile ("out.wav")).audio;
    ASSERT_EQ (output.getNumSamples(), input.getNumSamples() + tail);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (c, i), input.getSample (c, i)) << "channel " << c << ", sample " << i;
}

TEST_F (RenderToolTest, ListsParametersAndCarriesPresetsBothWays)
{
    const auto listing = runRenderer (directory, { "--list-params" });
    ASSERT_EQ (listing.exitCode, 0) << listing.output;
    juce::StringArray lines;
    lines.addLines (listing.output.trimEnd());
    // The count only holds while the tool lists exactly fourteen parameters.
    ASSERT_EQ (lines.size(), 15) << listing.output;     // a heading, then fourteen parameters

    // Each line with its runs of spaces squeezed to one.
    const auto words = [] (const juce::String& line)
    {
        // Splitting on single spaces leaves empty tokens for runs of spaces, and removing them
        // squeezes the runs.
        auto tokens = juce::StringArray::fromTokens (line, " ", "");
        tokens.removeEmptyStrings();
        return tokens;
    };

    // Matching the id followed by a space keeps an id from matching a longer one that starts with
    // it. The empty string returned when nothing matches makes the comparison fail with the
    // listing visible. The lambda holds lines by reference, so it also reads the listing loaded
    // later.
    const auto row = [&] (const juce::String& id)
    {
        for (const auto& line : lines)
            if (line.startsWith (id + " "))
                return words (line).joinIntoString (" ");

        return juce::String();
    };

    // Columns are id, name, range, default and current value; the last two differ only after a
    // preset sets them.
    EXPECT_EQ (row ("haunt"), "haunt Haunt 0.00 to 1.00 0.50 0.50");
    EXPECT_EQ (row ("wobbleShape"), "wobbleShape Wobble Shape Triangle | Saw Up | Saw Down Triangle Triangle");
    EXPECT_EQ (row ("seance"), "seance Freeze 0.00 to 1.00 0.00 0.00");
    EXPECT_EQ (row ("wobbleFreeMs"), "wobbleFreeMs Wobble Free Rate 1.0000000 to 4000.0000000 250.0000000 250.0000000");

    // The plug-in's own block, then the VST3 preset file made from it, then back.
    ASSERT_EQ (runRenderer (directory, { "--set", "haunt=0.25", "--set", "wobbleShape=Saw Up", "--set", "inputGain=-3",
                                         "--save-preset", "mine.state" }).exitCode, 0);
    juce::MemoryBlock block;
    ASSERT_TRUE (directory.getChildFile ("mine.state").loadFileAsData (block));
    ASSERT_GT (block.getSize(), 8u);
    // The .state file holds a 4-byte little-endian tag, then a 4-byte length that counts exactly
    // the rest of the file, then XML text holding the parameters.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (block.getData()), 0x21324356u);
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (block.begin() + 4) + 8, block.getSize());
    EXPECT_TRUE (juce::String::fromUTF8 (block.begin() + 8, (int) block.getSize() - 8).contains ("<Parameters"));

    // The raw state is loaded and saved again as a .vstpreset, which must begin with "VST3". The
    // next run lists parameters from it to show the three settings came through.
    ASSERT_EQ (runRenderer (directory, { "--preset", "mine.state", "--save-preset", "mine.vstpreset" }).exitCode, 0);
    EXPECT_TRUE (directory.getChildFile ("mine.vstpreset").loadFileAsString().startsWith ("VST3"));

    const auto restored = runRenderer (directory, { "--preset", "mine.vstpreset", "--list-params" });
    ASSERT_EQ (restored.exitCode, 0) << restored.output;
    lines.clear();
    lines.addLines (restored.output.trimEnd());

    EXPECT_EQ (row ("haunt"), "haunt Haunt 0.00 to 1.00 0.50 0.25");
    EXPECT_EQ (row ("inputGain"), "inputGain Input Gain -24.0 to 12.0 0.0 -3.0");
    EXPECT_EQ (row ("wobbleShape"), "wobbleShape Wobble Shape Triangle | Saw Up | Saw Down Triangle Saw Up");
}

// A picture of the render, 1280 by 900 pixels, must show the input's tone line brighter than the
// output's, which is 24 dB lower.
TEST_F (RenderToolTest, SpectrogramShowsInputAboveOutput)
{
    constexpr double rate = 44100.0;
    writeAudio (directory.getChildFile ("in.wav"), tone (1, 44100, 1000.0, rate, 0.5f), rate);

    const auto result = runRenderer (directory, { "--set", "haunt=0", "--set", "outputGain=-24",
                                                  "--spectrogram", "picture.png", "in.wav", "out.wav" });
    ASSERT_EQ (result.exitCode, 0) << result.output;

    const auto image = juce::ImageFileFormat::loadFrom (directory.getChildFile ("picture.png"));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 1280);
    EXPECT_EQ (image.getHeight(), 900);

    // The 1 kHz tone is a bright line across the input plot; the colours cover the scale.
    std::set<juce::uint32> colours;

    // Every third pixel each way is sampled. More than 100 distinct colours shows the scale is
    // used and the picture is more than a few flat fills.
    for (int y = 0; y < image.getHeight(); y += 3)
        for (int x = 0; x < image.getWidth(); x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());

    EXPECT_GT (colours.size(), 100u);

    // 24 dB down, the output's tone line is darker than the input's.
    // The colour scale's green rises with the level.
    auto brightest = [&] (int top)
    {
        int best = 0;

        for (int y = top; y < top + 380; ++y)
            best = juce::jmax (best, (int) image.getPixelAt (620, y).getGreen());

        return best;
    };

    EXPECT_GT (brightest (40), 200);
    // The output's line must be at least 60 green levels below the input's.
    EXPECT_LT (brightest (470), brightest (40) - 60);
}

// A moment frozen from a file, carried as a preset: the renderer saves the state at the end of a
// render that froze a chord, and a later render of noise with that preset hears the chord again.
TEST_F (RenderToolTest, AStateSavedAfterAFrozenRenderCarriesTheHeldSoundIntoAPreset)
{
    constexpr double rate = 44100.0;
    // Three partials of 0.2 each. Their sum peaks at 0.6, as does the hiss.
    const double chord[] = { 261.63, 329.63, 392.0 };
    // The chord lasts a whole number of blocks and hops, and Freeze comes at the block where the
    // noise starts, so both renders cut the same noise into the same frames.
    const auto chordLength = 130 * 512;
    // 130 × 512 = 66560 samples, about 1.5093 s. Freeze at 1.509 s is sample 66547, so it lands on
    // the block starting at 66560, the first noise sample.
    const auto noiseLength = (int) (5.0 * rate);

    juce::AudioBuffer<float> session (2, chordLength + noiseLength), noise (2, noiseLength);
    juce::Random random (21);

    for (int i = 0; i < chordLength + noiseLength; ++i)
    {
        double sum = 0.0;

        for (auto f : chord)
            sum += 0.2 * std::sin (juce::MathConstants<double>::twoPi * f * i / rate);

        for (int c = 0; c < 2; ++c)
        {
            // A hiss value is drawn for every sample, including the chord's, so the session's
            // noise part and the noise file hold the same values sample for sample.
            const auto hiss = random.nextFloat() * 0.6f - 0.3f;
            session.setSample (c, i, i < chordLength ? (float) sum : hiss);

            if (i >= chordLength)
                noise.setSample (c, i - chordLength, hiss);
        }
    }

    writeAudio (directory.getChildFile ("session.wav"), session, rate);
    writeAudio (directory.getChildFile ("noise.wav"), noise, rate);
    ASSERT_TRUE (directory.getChildFile ("freeze.txt").replaceWithText ("1.509 seance 0.5\n"));

    // --save-state-after writes the plug-in state at the end of the render, after Freeze has held
    // the chord.
    const auto played = runRenderer (directory, { "--set", "haunt=0.9", "--automate", "freeze.txt",
                                                  "--save-state-after", "held.vstpreset", "session.wav", "played.wav" });
    ASSERT_EQ (played.exitCode, 0) << played.output;
    EXPECT_GT (directory.getChildFile ("held.vstpreset").getSize(), 500000);    // 130 rows of two channels

    const auto replayed = runRenderer (directory, { "--preset", "held.vstpreset", "noise.wav", "replayed.wav" });
    ASSERT_EQ (replayed.exitCode, 0) << replayed.output;

    // Control case: Freeze from the start on noise alone, with no chord ever heard. The output
    // name empty.wav replaces the empty fixture of the other test only in its own directory.
    const auto unhaunted = runRenderer (directory, { "--set", "haunt=0.9", "--set", "seance=0.5", "noise.wav", "empty.wav" });
    ASSERT_EQ (unhaunted.exitCode, 0) << unhaunted.output;

    // The last three seconds of noise of each render, left channel.
    const auto overNoise = [&] (const char* name, double frequency)
    {
        const auto decoded = readWav (directory.getChildFile (name));
        const auto length = (int) (3.0 * rate);
        // The stretch ends where the tail starts, 3 s back. For played.wav that starts at sample
        // 287060 − 132300 = 154760, well inside the noise.
        return SignalMeasures::toneOverNoiseDb (decoded.audio.getReadPointer (0), decoded.audio.getNumSamples() - tail - length,
                                                length, frequency, rate);
    };

    for (auto f : chord)
    {
        const auto original = overNoise ("played.wav", f);
        const auto restored = overNoise ("replayed.wav", f);
        const auto empty = overNoise ("empty.wav", f);
        // Stores the three measures per partial in gtest's report, so runs can be compared beyond
        // pass or fail.
        RecordProperty ("partial" + std::to_string ((int) f) + "Db", juce::String (original, 2).toStdString() + " / "
                        + juce::String (restored, 2).toStdString() + " / " + juce::String (empty, 2).toStdString());
        // The frozen render must carry each partial over 10 dB above the noise. The preset render
        // must match it within 1 dB, and the chord-free control must stay under 3 dB.
        EXPECT_GT (original, 10.0) << f << " Hz";
        EXPECT_NEAR (restored, original, 1.0) << f << " Hz";
        EXPECT_LT (empty, 3.0) << f << " Hz";
    }

    // The state needs a render to come after.
    EXPECT_EQ (runRenderer (directory, { "--save-state-after", "x.vstpreset" }).exitCode, 2);
}
