/*
 * Walks a WAV file's RIFF or RF64 chunks, keeping the format tag and bit depth from the fmt chunk
 * and stopping at the data chunk to record where samples begin, without reading any audio. The
 * other two methods only interpret those fields.
 */
#include "WavHeader.h"

#include <cstring>

WavHeader WavHeader::read (const juce::File& file)
{
    WavHeader header;
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return header;

    char riff[4] = {}, wave[4] = {};
    in.read (riff, 4);
    // Skips the RIFF size, which the chunk walk does not need.
    in.readInt();
    in.read (wave, 4);

    if ((std::memcmp (riff, "RIFF", 4) != 0 && std::memcmp (riff, "RF64", 4) != 0) || std::memcmp (wave, "WAVE", 4) != 0)
        return header;

    header.isWav = true;

    while (! in.isExhausted())
    {
        char id[4] = {};

        if (in.read (id, 4) != 4)
            break;

        // Going through uint32 keeps sizes above 2 GiB positive rather than negative.
        const auto size = (juce::int64) (juce::uint32) in.readInt();
        const auto chunkStart = in.getPosition();

        if (std::memcmp (id, "fmt ", 4) == 0)
        {
            header.formatTag = (juce::uint16) in.readShort();
            in.skipNextBytes (12);    // channels, sample rate, bytes per second, block size
            header.bitsPerSample = (juce::uint16) in.readShort();

            // Extensible files name their real format in the first two bytes of the sub-format.
            if (header.formatTag == 0xfffe && size >= 40)
            {
                // Skips the extension size, valid bits and channel mask to reach the sub-format.
                in.skipNextBytes (8);
                header.formatTag = (juce::uint16) in.readShort();
            }
        }
        else if (std::memcmp (id, "data", 4) == 0)
        {
            header.dataStart = chunkStart;
            break;
        }

        // Chunks are padded to even length, so size 5 resumes at chunkStart + 6.
        if (! in.setPosition (chunkStart + size + (size & 1)))
            break;
    }

    return header;
}

juce::String WavHeader::describeUnsupportedEncoding() const
{
    const juce::String advice ("; give PCM or 32-bit float");

    if (formatTag == 3 && bitsPerSample == 64)
        return "it holds 64-bit float samples" + advice;

    if (formatTag == 6)
        return "it holds A-law samples" + advice;

    if (formatTag == 7)
        return "it holds mu-law samples" + advice;

    if (formatTag != 1 && formatTag != 3)
        return "its samples are in WAV format 0x" + juce::String::toHexString (formatTag).paddedLeft ('0', 4) + advice;

    return {};
}

juce::int64 WavHeader::framesHeld (juce::int64 fileSize, int bytesPerFrame) const
{
    // A partial last frame is dropped: 1045 bytes, dataStart 44, 4-byte frames gives 250.
    return bytesPerFrame > 0 && dataStart >= 0 ? juce::jmax ((juce::int64) 0, fileSize - dataStart) / bytesPerFrame : -1;
}
