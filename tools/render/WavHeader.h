#pragma once

#include <juce_core/juce_core.h>

/**
    What a WAV file's header declares, read without decoding any audio: enough to say why the
    framework's reader refuses a file, and whether the file holds as much as it promises.
*/
struct WavHeader
{
    bool isWav = false;             // a RIFF or RF64 file of form WAVE
    int formatTag = 0;              // 1 PCM, 3 float, 6 A-law, 7 mu-law; an extensible file's sub-format
    int bitsPerSample = 0;
    juce::int64 dataStart = -1;     // file offset of the first sample, -1 without a data chunk

    /** Reads the header of `file`; isWav stays false for anything else. */
    static WavHeader read (const juce::File& file);

    /** Why a WAV file of this header cannot be read ("it holds A-law samples; ..."), or empty. */
    juce::String describeUnsupportedEncoding() const;

    /** Whole frames of `bytesPerFrame` that a file of `fileSize` bytes holds after dataStart. */
    juce::int64 framesHeld (juce::int64 fileSize, int bytesPerFrame) const;
};
