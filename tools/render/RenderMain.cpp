/*
 * Plays an audio file through a hosted VST3 plug-in and writes the processed result as a 32-bit
 * float WAV, optionally with a before/after spectrogram and the plug-in's saved state. main turns
 * the arguments into RenderOptions, then runs either runWithoutAudio (listing parameters or saving
 * a preset) or render. Both go through configure, so every run starts from the preset, then the
 * --set values, then the tempo. render checks its files through openAudio and turns automation
 * into sample-stamped changes. It streams the input block by block through PluginSession and moves
 * temporary files onto their targets only at the end. Any failure throws RenderFailure, which main
 * prints on stderr before returning its exit code.
 */
#include "Automation.h"
#include "PluginSession.h"
#include "RenderFailure.h"
#include "RenderOptions.h"
#include "Spectrogram.h"
#include "WavHeader.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <iostream>
#include <unistd.h>

namespace
{
    // Throwing lets a helper at any depth stop the whole run; main catches the exception, prints
    // the message and returns the failure's exit code.
    [[noreturn]] void fail (const juce::String& message)
    {
        throw RenderFailure (message.toStdString());
    }

    // Notes are warnings that never stop a run. They go to stderr so that stdout carries only the
    // "wrote" lines and the parameter list.
    void note (const juce::String& message)
    {
        std::cerr << "hollowmere-render: note: " << message << std::endl;
    }

    // `what` goes in front of the quoted path: "sidechain " gives "cannot read sidechain
    // '/a.wav'", and an empty one gives "cannot read '/a.wav'". The cheap checks on the file
    // system run before any parsing, so the message names the first problem found.
    std::unique_ptr<juce::AudioFormatReader> openAudio (const juce::File& file, const juce::String& what)
    {
        const auto name = "cannot read " + what + "'" + file.getFullPathName() + "'";

        if (file.isDirectory())
            fail (name + ": it is a directory");

        if (! file.existsAsFile())
            fail (name + ": no such file");

        if (file.getSize() == 0)
            fail (name + ": the file is empty");

        juce::AudioFormatManager formats;
        // WAV is registered as the default format and AIFF is not; createReaderFor tries each
        // registered format on the file.
        formats.registerFormat (new juce::WavAudioFormat(), true);
        formats.registerFormat (new juce::AiffAudioFormat(), false);

        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        // The header is read apart from the framework's reader, both to explain a WAV the reader
        // refused and to catch a cut-short file further down.
        const auto header = WavHeader::read (file);

        if (reader == nullptr)
        {
            // The header is asked why decoding failed only when it looks like a WAV; an empty
            // answer falls back to the generic message.
            const auto reason = header.isWav ? header.describeUnsupportedEncoding() : juce::String();
            fail (name + ": " + (reason.isNotEmpty() ? reason : juce::String ("not a WAV or AIFF file")));
        }

        // A reader with no channels or no positive rate could size neither the block buffer nor
        // the writer.
        if (reader->numChannels < 1 || reader->sampleRate <= 0.0)
            fail (name + ": it holds no audio channels");

        if (reader->lengthInSamples < 1)
            fail (name + ": it holds no samples");

        // The framework reads past the end of a cut-short file as silence.
        const auto held = header.framesHeld (file.getSize(), (int) (reader->numChannels * reader->bitsPerSample / 8));

        // The bytes per frame passed in are channels times bits / 8, so stereo 24-bit gives 6. A
        // negative count skips the check. Otherwise, a header promising 48000 frames over data
        // that holds 30000 is refused instead of being padded with silence.
        if (header.isWav && held >= 0 && held < reader->lengthInSamples)
            fail (name + ": the file is cut short: its header promises " + juce::String (reader->lengthInSamples)
                  + " samples, it holds " + juce::String (held));

        return reader;
    }

    // An unset File means the option was not given and passes. The check runs before the plug-in
    // loads, so a bad path fails before a long render.
    void requireDirectoryOf (const juce::File& file)
    {
        if (file == juce::File())
            return;

        if (! file.getParentDirectory().isDirectory())
            fail ("cannot write '" + file.getFullPathName() + "': no such directory");

        if (file.isDirectory())
            fail ("cannot write '" + file.getFullPathName() + "': it is a directory");
    }

    /** A parameter change due at a sample of the input's timeline. */
    struct Change
    {
        // Index on the input's timeline, rounded up from the automation's seconds.
        juce::int64 sample;
        // Points into the session's plug-in and is not owned here, so it stays valid only while
        // that session lives.
        juce::AudioProcessorParameter* parameter;
        // Already normalised to 0..1, so the render loop applies it without any conversion.
        float normalised;
    };

    // Every point is resolved before any audio is processed, so a bad ID or value fails at once.
    // Changes keep the order readAutomation gives, which is the order the render loop applies them
    // in.
    std::vector<Change> resolveAutomation (const juce::File& file, PluginSession& session, double sampleRate)
    {
        std::vector<Change> changes;

        if (file == juce::File())
            return changes;

        for (const auto& point : readAutomation (file))
        {
            try
            {
                // Rounds up, so a change lands on the first sample at or after its time. The small
                // epsilon keeps an exact time exact: 0.5 s at 48000 Hz gives 24000 even if
                // rounding error makes it 24000.0000001. 0.50001 s gives 24000.48, which becomes
                // 24001.
                changes.push_back ({ (juce::int64) std::ceil (point.seconds * sampleRate - 1.0e-9),
                                     &session.findParameter (point.id),
                                     session.normalisedValue (point.id, point.value) });
            }
            catch (const RenderFailure& failure)
            {
                // Rethrows with the automation file and its line in front, so the user can find
                // the bad point.
                fail ("automation '" + file.getFullPathName() + "', line " + juce::String (point.line) + ": " + failure.what());
            }
        }

        return changes;
    }

    /** A bar on stderr, drawn only on a terminal and only once a render has run for a second. */
    class Progress
    {
    public:
        // Clamped to at least 1, so an empty render never divides by zero when working out the
        // percentage.
        explicit Progress (juce::int64 totalSamples) : total (juce::jmax ((juce::int64) 1, totalSamples)) {}

        void update (juce::int64 done)
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();

            // Nothing is drawn when stderr is not a terminal, where the carriage returns would
            // litter a log. Nothing is drawn in the first second either, or within 100 ms of the
            // last draw, which caps redraws at ten a second.
            if (! onTerminal || now - started < 1000.0 || now - lastDrawn < 100.0)
                return;

            lastDrawn = now;
            draw (done);
        }

        // lastDrawn stays 0 unless a bar appeared, so short or piped runs print nothing here.
        // Otherwise it shows 100% and ends the line, so later output starts on a new one.
        void finish()
        {
            if (lastDrawn > 0.0)
            {
                draw (total);
                std::cerr << std::endl;
            }
        }

    private:
        void draw (juce::int64 done) const
        {
            constexpr int width = 40;
            // Multiplies before dividing, in 64 bits: 30000 of 120000 done fills 10 of the 40
            // cells and shows 25%.
            const auto filled = (int) (width * done / total);
            // The leading carriage return sends the cursor back, so each draw overwrites the last
            // one on the same line.
            std::cerr << "\rhollowmere-render: [" << juce::String::repeatedString ("#", filled)
                      << juce::String::repeatedString ("-", width - filled) << "] "
                      << juce::String ((int) (100 * done / total)).paddedLeft (' ', 3) << "%" << std::flush;
        }

        const juce::int64 total;
        const bool onTerminal = isatty (STDERR_FILENO) != 0;
        const double started = juce::Time::getMillisecondCounterHiRes();
        double lastDrawn = 0.0;
    };

    /** Loads the preset, applies the settings: the state every run starts from. */
    void configure (PluginSession& session, const RenderOptions& options)
    {
        // The preset comes first, so the --set values override whatever it holds.
        if (options.preset != juce::File())
            session.loadPreset (options.preset);

        for (const auto& [id, value] : options.settings)
            session.set (id, value);

        session.setTempo (options.bpm);
    }

    /** Lists the parameters or saves a preset, without rendering. */
    void runWithoutAudio (const RenderOptions& options)
    {
        // Checked before the plug-in loads, so a missing directory fails fast.
        requireDirectoryOf (options.savePreset);

        // No input supplies a rate, so a fixed one is used; the session here is never prepared or
        // fed audio.
        PluginSession session (options.plugin, 48000.0, options.blockSize);
        configure (session, options);

        if (options.listParams)
            std::cout << session.describeParameters();

        if (options.savePreset != juce::File())
        {
            session.savePreset (options.savePreset);
            std::cout << "wrote " << options.savePreset.getFullPathName() << std::endl;
        }
    }

    void writeImage (const juce::Image& image, const juce::File& file)
    {
        juce::FileOutputStream stream (file);
        juce::PNGImageFormat png;

        // The checks stop at the first failure. The comma runs flush before the status is read, so
        // an error raised while flushing still fails the write.
        if (! stream.openedOk() || ! stream.truncate().wasOk() || ! png.writeImageToStream (image, stream) || (stream.flush(), ! stream.getStatus().wasOk()))
            fail ("cannot write '" + file.getFullPathName() + "'");
    }

    // What main reports after a render: samples written, the latency the plug-in reported, and the
    // input's channel count and rate.
    struct Rendered
    {
        juce::int64 length = 0;
        int latency = 0;
        int numChannels = 0;
        double sampleRate = 0.0;
    };

    /**
        Streams the input through the plug-in into temporary files beside the outputs, which
        replace the outputs only once everything is written: a failed render leaves no file.
    */
    Rendered render (const RenderOptions& options)
    {
        Rendered result;
        // An empty `what` gives the plain "cannot read '…'" wording for the main input.
        const auto reader = openAudio (options.input, {});
        result.numChannels = (int) reader->numChannels;
        result.sampleRate = reader->sampleRate;
        const auto numChannels = result.numChannels;
        const auto sampleRate = result.sampleRate;

        std::unique_ptr<juce::AudioFormatReader> sidechain;
        auto sidechainChannels = 0;

        if (options.sidechain != juce::File())
        {
            sidechain = openAudio (options.sidechain, "sidechain ");
            sidechainChannels = (int) sidechain->numChannels;

            // The sidechain takes only one or two channels.
            if (sidechainChannels > 2)
                fail ("the sidechain '" + options.sidechain.getFullPathName() + "' has " + juce::String (sidechainChannels)
                      + " channels: give mono or stereo");

            // Nothing is resampled, so the two rates must match exactly.
            if (sidechain->sampleRate != sampleRate)
                fail ("the sidechain runs at " + juce::String (sidechain->sampleRate) + " Hz and the input at "
                      + juce::String (sampleRate) + " Hz: give both at one rate");
        }

        for (const auto& file : { options.output, options.spectrogram, options.savePreset, options.saveStateAfter })
            requireDirectoryOf (file);

        PluginSession session (options.plugin, sampleRate, options.blockSize);
        // The channel layout is set before the settings and before prepare, the order the session
        // is driven in.
        session.useChannels (numChannels, sidechainChannels);
        configure (session, options);
        // Resolved before prepare, so a bad automation line fails before any processing.
        auto changes = resolveAutomation (options.automation, session, sampleRate);

        if (options.listParams)
            std::cout << session.describeParameters();

        if (options.bypass)
            session.bypass();

        if (sidechain != nullptr)
        {
            // Only a warning: it appears when the source parameter's normalised value is under
            // 0.5, which the note calls source=Input.
            if (session.findParameter ("source").getValue() < 0.5f)
                note ("the sidechain is fed, but source=Input; --set source=Sidechain morphs toward it");

            // The loop runs only over the input's length plus the tail, so extra sidechain samples
            // are never read and missing ones read as silence.
            const auto difference = sidechain->lengthInSamples - reader->lengthInSamples;

            if (difference < 0)
                note ("the sidechain is " + juce::String (-difference) + " samples shorter than the input; padded with silence");
            else if (difference > 0)
                note ("the sidechain is " + juce::String (difference) + " samples longer than the input; its end is not played");
        }

        // Prepared only after every setting and the bypass, so the latency it reports is the one
        // used for the run.
        result.latency = session.prepare();

        // A hidden file beside the output; the TemporaryFile deletes it when it goes out of scope,
        // including when a throw unwinds this function.
        const juce::TemporaryFile temp (options.output, juce::TemporaryFile::useHiddenFile);
        auto stream = temp.getFile().createOutputStream();

        if (stream == nullptr || stream->failedToOpen())
            fail ("cannot write '" + options.output.getFullPathName() + "'");

        juce::WavAudioFormat wav;
        // 32 bits makes a float WAV with the input's channel count and rate, as the usage text
        // promises.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate,
                                                                              (unsigned int) numChannels, 32, {}, 0));

        if (writer == nullptr)
            fail ("cannot write a " + juce::String (numChannels) + "-channel WAV at " + juce::String (sampleRate) + " Hz");

        stream.release();   // the writer owns it now

        // The output skips the delay unless asked to keep it; either way the tail is rendered.
        const auto skip = options.keepLatency ? 0 : (juce::int64) result.latency;
        const auto inputLength = reader->lengthInSamples;
        // Example: input 100000 samples, tail 2048, latency 256. Without --keep-latency, skip is
        // 256 and length is 102048, so 102304 samples are processed and the first 256 outputs are
        // dropped. With it, skip is 0 and all 102304 samples are written.
        result.length = inputLength + options.tailSamples + (options.keepLatency ? result.latency : 0);
        const auto total = skip + result.length;

        // Mono mixes for the spectrogram, kept only when one is asked for.
        const auto picture = options.spectrogram != juce::File();
        // Zero-length when no spectrogram is wanted, so a plain render allocates nothing here.
        juce::AudioBuffer<float> inputMix (1, picture ? (int) inputLength : 0);
        juce::AudioBuffer<float> outputMix (1, picture ? (int) result.length : 0);
        // Cleared because addSample accumulates into the mixes.
        inputMix.clear();
        outputMix.clear();

        // One buffer wide enough for the main and sidechain channels, reused for every block.
        juce::AudioBuffer<float> block (session.getBufferWidth(), options.blockSize);
        // At least one slot, so data() points somewhere valid even with no sidechain.
        std::vector<float*> sidechainPointers ((size_t) juce::jmax (1, sidechainChannels));
        auto nextChange = changes.begin();
        Progress progress (total);

        for (juce::int64 start = 0; start < total; start += options.blockSize)
        {
            // The last block is shorter: a total of 1000 with blocks of 512 gives 512, then 488.
            const auto n = (int) juce::jmin ((juce::int64) options.blockSize, total - start);
            // The last argument avoids reallocating. Clearing drops the previous block's output
            // from channels the readers do not fill.
            block.setSize (block.getNumChannels(), n, false, false, true);
            block.clear();

            // Past the end of a file its reader gives silence.
            if (! reader->read (block.getArrayOfWritePointers(), numChannels, start, n))
                fail ("cannot read '" + options.input.getFullPathName() + "': the file is damaged");

            if (sidechain != nullptr)
            {
                // The sidechain's channels follow the main ones in the buffer, the layout
                // getBufferWidth describes.
                for (int c = 0; c < sidechainChannels; ++c)
                    sidechainPointers[(size_t) c] = block.getWritePointer (numChannels + c);

                if (! sidechain->read (sidechainPointers.data(), sidechainChannels, start, n))
                    fail ("cannot read '" + options.sidechain.getFullPathName() + "': the file is damaged");
            }

            // Each channel adds its share to a mono average. Samples past the input's end, in the
            // tail, are left out.
            if (picture)
                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < n && start + i < inputLength; ++i)
                        inputMix.addSample (0, (int) (start + i), block.getSample (c, i) / (float) numChannels);

            // Hosted parameters reach the plug-in at the start of the next block.
            for (; nextChange != changes.end() && nextChange->sample <= start; ++nextChange)
                nextChange->parameter->setValueNotifyingHost (nextChange->normalised);

            // Processes in place: the same buffer carries the input in and the output out.
            session.process (block);

            // Counts the samples at the start of this block that still fall within the skipped
            // latency. With skip 256: the block at 0 gives 256, the one at 512 gives 0. With skip
            // 1000 and n 512, the block at 512 gives 488.
            const auto first = (int) juce::jmax ((juce::int64) 0, juce::jmin ((juce::int64) n, skip - start));

            // A block lying wholly within the skip has first equal to n and writes nothing.
            if (first < n && ! writer->writeFromAudioSampleBuffer (block, first, n - first))
                fail ("cannot write '" + options.output.getFullPathName() + "': the disk refused the data");

            if (picture)
                for (int c = 0; c < numChannels; ++c)
                    for (int i = first; i < n; ++i)
                        outputMix.addSample (0, (int) (start + i - skip), block.getSample (c, i) / (float) numChannels);

            progress.update (start + n);
        }

        progress.finish();

        // Flushed explicitly so a disk failure is reported. Resetting the writer then closes the
        // stream it owns before the temporary file is moved.
        if (! writer->flush())
            fail ("cannot write '" + options.output.getFullPathName() + "': the disk refused the data");

        writer.reset();

        std::unique_ptr<juce::TemporaryFile> pictureTemp;

        // The spectrogram also goes through a hidden temporary file, drawn only after all the
        // audio is written.
        if (picture)
        {
            pictureTemp = std::make_unique<juce::TemporaryFile> (options.spectrogram, juce::TemporaryFile::useHiddenFile);
            writeImage (Spectrogram::draw (inputMix, outputMix, sampleRate), pictureTemp->getFile());
        }

        // Both state files are written after processing has run, so they hold the plug-in's state
        // at the end of the render.
        if (options.savePreset != juce::File())
            session.savePreset (options.savePreset);

        if (options.saveStateAfter != juce::File())
            session.savePreset (options.saveStateAfter);

        // The output replaces its target only after every earlier step has succeeded; the
        // spectrogram follows it.
        if (! temp.overwriteTargetFileWithTemporary())
            fail ("cannot write '" + options.output.getFullPathName() + "'");

        if (pictureTemp != nullptr && ! pictureTemp->overwriteTargetFileWithTemporary())
            fail ("cannot write '" + options.spectrogram.getFullPathName() + "'");

        return result;
    }
}

int main (int argc, char** argv)
{
    // VST3 hosting needs the message manager, even without a window.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;

    try
    {
        // Skips the program name and reads each argument as UTF-8, as parseRenderOptions expects.
        juce::StringArray arguments;

        for (int i = 1; i < argc; ++i)
            arguments.add (juce::String::fromUTF8 (argv[i]));

        const auto options = parseRenderOptions (arguments);

        // Help and version are handled before any file or plug-in is touched.
        if (options.showHelp)
        {
            std::cout << renderUsage;
            return 0;
        }

        if (options.showVersion)
        {
            std::cout << "hollowmere-render " HOLLOWMERE_VERSION "\n";
            return 0;
        }

        // Without an input the run only lists parameters or saves a preset.
        if (! options.rendersAudio())
        {
            runWithoutAudio (options);
            return 0;
        }

        const auto rendered = render (options);

        std::cout << "wrote " << options.output.getFullPathName() << ": " << rendered.numChannels << " channel(s), "
                  << rendered.sampleRate << " Hz, " << rendered.length << " samples; plug-in latency " << rendered.latency
                  << (options.keepLatency ? " samples kept" : " samples removed") << std::endl;

        if (options.spectrogram != juce::File())
            std::cout << "wrote " << options.spectrogram.getFullPathName() << std::endl;

        if (options.savePreset != juce::File())
            std::cout << "wrote " << options.savePreset.getFullPathName() << std::endl;

        if (options.saveStateAfter != juce::File())
            std::cout << "wrote " << options.saveStateAfter.getFullPathName() << std::endl;

        return 0;
    }
    catch (const RenderFailure& failure)
    {
        std::cerr << "hollowmere-render: " << failure.what() << std::endl;
        // The exit code travels with the failure, so a usage error can exit differently from a
        // render error.
        return failure.exitCode;
    }
    catch (const std::exception& e)
    {
        // Any other standard exception, such as a failed allocation, exits with 1.
        std::cerr << "hollowmere-render: " << e.what() << std::endl;
        return 1;
    }
}
