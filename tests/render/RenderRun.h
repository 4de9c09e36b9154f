#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** Running the built renderer as a user runs it, and reading what it wrote. */
struct RunResult
{
    int exitCode = -1;
    juce::String output;    // stdout and stderr together
};

/** Runs hollowmere-render with `arguments` in `workingDirectory`; one minute at most. */
RunResult runRenderer (const juce::File& workingDirectory, const juce::StringArray& arguments);

struct Decoded
{
    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
};

/** Writes `signal` as a 32-bit float WAV file, or a 24-bit AIFF file. */
void writeAudio (const juce::File& file, const juce::AudioBuffer<float>& signal, double rate, bool aiff = false);

/** A WAV file's samples; an empty buffer when it cannot be read. */
Decoded readWav (const juce::File& file);
