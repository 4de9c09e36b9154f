/*
 * Test helpers around the built command-line renderer. runRenderer runs it as a child process and
 * captures its combined output and exit code. writeAudio produces the input files, and readWav
 * decodes what the renderer wrote. A test usually writes its inputs, runs the renderer with
 * relative file names, then reads the output back.
 */
#include "RenderRun.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

RunResult runRenderer (const juce::File& workingDirectory, const juce::StringArray& arguments)
{
    // The working directory belongs to the whole process, so it is switched here for the child to
    // inherit, which makes relative names in arguments resolve inside workingDirectory; it is put
    // back before returning.
    const auto previous = juce::File::getCurrentWorkingDirectory();
    workingDirectory.setAsCurrentWorkingDirectory();

    juce::StringArray command { HOLLOWMERE_RENDER_TOOL };
    command.addArray (arguments);

    juce::ChildProcess process;
    RunResult result;

    // When the process cannot start, the result keeps exitCode -1 and an empty output.
    if (process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        result.output = process.readAllProcessOutput();
        process.waitForProcessToFinish (60000);
        result.exitCode = (int) process.getExitCode();
    }

    previous.setAsCurrentWorkingDirectory();
    return result;
}

void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& signal, double rate, bool aiff)
{
    std::unique_ptr<juce::AudioFormat> format;

    if (aiff)
        format = std::make_unique<juce::AiffAudioFormat>();
    else
        format = std::make_unique<juce::WavAudioFormat>();

    auto stream = file.createOutputStream();
    // On failure ASSERT_TRUE returns from this void function, so the test goes on without the
    // file.
    ASSERT_TRUE (stream != nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), rate,
                                                     (unsigned int) signal.getNumChannels(), aiff ? 24 : 32, {}, 0));
    ASSERT_TRUE (writer != nullptr);
    // Once created, the writer owns the stream; releasing it only after the null check keeps the
    // unique_ptr deleting the stream when creation fails.
    stream.release();
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (signal, 0, signal.getNumSamples()));
}

Decoded readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    Decoded decoded;

    if (reader != nullptr)
    {
        decoded.sampleRate = reader->sampleRate;
        decoded.audio.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&decoded.audio, 0, decoded.audio.getNumSamples(), 0, true, true);
    }

    return decoded;
}
