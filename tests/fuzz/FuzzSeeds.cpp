/*
 * Builds seed files for the fuzzers: main creates the three directories named on its command line
 * and fills them in turn with state, process and large state seeds. State seeds come from a real
 * processor's getStateInformation, some rewritten as text and rewrapped by processorBlock in the
 * saved block's layout; the others are assembled byte by byte. A failed write only prints a
 * message, so the program still returns 0.
 */
#include "processor/PluginProcessor.h"
#include "../support/ComponentContainer.h"

#include <cmath>
#include <iostream>

// Usage: hollowmere_fuzz_seeds <state corpus dir> <process corpus dir> <large state dir>
//
// State seeds are real saved blocks (defaults, moved parameters), each also inside the container
// JUCE's VST3 component hands a host: block, eight zero bytes, the private value tree, its length
// and the identifier. Process seeds are a header (layout byte, fourteen parameter bytes) and a
// sine on every channel. Large state blocks are 16 MiB each: a well-formed text of many
// parameters, one that never closes its root, and one of bytes that are not text at all.
namespace
{
    void write (const juce::File& directory, const juce::String& name, const juce::MemoryBlock& data)
    {
        if (! directory.getChildFile (name).replaceWithData (data.getData(), data.getSize()))
            std::cerr << "cannot write " << name << "\n";
    }

    // Declared ahead because blockOfText and the held-sound seeds call it before its definition
    // further down.
    juce::MemoryBlock processorBlock (const juce::MemoryBlock& text);

    // Takes the string's UTF-8 bytes without a terminator; processorBlock adds the zero byte and
    // counts only the text in the length field.
    juce::MemoryBlock blockOfText (const juce::String& text)
    {
        return processorBlock (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    /** A block saved while frozen on a few recorded rows, and that block with its sound damaged
        in each of the ways a restore must ignore. */
    void writeHeldSoundSeeds (const juce::File& directory)
    {
        HollowmereProcessor processor;
        processor.prepareToPlay (44100.0, 512);
        juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 512);
        juce::MidiBuffer midi;

        // Six blocks of 512 samples, each channel a sine at (c + 1) times 0.02 radians per sample,
        // its phase running on from block to block because the index is block * 512 + i.
        for (int block = 0; block < 6; ++block)
        {
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                for (int i = 0; i < 512; ++i)
                    buffer.setSample (c, i, 0.5f * std::sin (0.02f * (float) (block * 512 + i) * (float) (c + 1)));

            processor.processBlock (buffer, midi);
        }

        processor.apvts.getParameter ("seance")->setValueNotifyingHost (0.5f);
        juce::MemoryBlock held;
        processor.getStateInformation (held);
        write (directory, "held-sound", held);
        write (directory, "held-sound-in-container", hollowmere::test::componentContainer (held, false));

        // The text starts after the eight header bytes (magic number and length) and stops before
        // the final zero byte, hence size - 9 bytes.
        const auto text = juce::String::fromUTF8 (static_cast<const char*> (held.getData()) + 8, (int) held.getSize() - 9);
        // The samples value is taken without its quotes, while rate and rows keep the attribute
        // name and closing quote, so each replace below swaps one whole attribute, e.g. rows="N"
        // for rows="300".
        const auto samples = text.fromFirstOccurrenceOf ("samples=\"", false, false).upToFirstOccurrenceOf ("\"", false, false);
        const auto rate = "sampleRate=\"" + text.fromFirstOccurrenceOf ("sampleRate=\"", false, false).upToFirstOccurrenceOf ("\"", true, false);
        // This matches the first channel element only when it is written in exactly this form;
        // five copies then stand where that one was.
        const auto channel = "<Channel samples=\"" + samples + "\"/>";
        const auto rows = "rows=\"" + text.fromFirstOccurrenceOf ("rows=\"", false, false).upToFirstOccurrenceOf ("\"", true, false);

        // '!' is no base64 character, and dropping four characters removes one whole base64 group
        // of three bytes.
        write (directory, "held-sound-bad-base64", blockOfText (text.replace (samples, "!" + samples.substring (1))));
        write (directory, "held-sound-short", blockOfText (text.replace (samples, samples.dropLastCharacters (4))));
        write (directory, "held-sound-rows-too-many", blockOfText (text.replace (rows, "rows=\"300\"")));
        write (directory, "held-sound-version-2", blockOfText (text.replace ("version=\"1\"", "version=\"2\"")));
        write (directory, "held-sound-rate-low", blockOfText (text.replace (rate, "sampleRate=\"100\"")));
        write (directory, "held-sound-rate-high", blockOfText (text.replace (rate, "sampleRate=\"1000000\"")));
        write (directory, "held-sound-five-channels", blockOfText (text.replace (channel, channel + channel + channel + channel + channel)));
    }

    void writeStateSeeds (const juce::File& directory)
    {
        HollowmereProcessor processor;
        juce::MemoryBlock defaults, moved;
        processor.getStateInformation (defaults);

        // Every parameter at normalised 0.8, so the moved block differs from the defaults.
        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (0.8f);

        processor.getStateInformation (moved);

        write (directory, "defaults", defaults);
        write (directory, "moved", moved);
        write (directory, "defaults-in-container", hollowmere::test::componentContainer (defaults, false));
        write (directory, "moved-in-container-bypassed", hollowmere::test::componentContainer (moved, true));
        writeHeldSoundSeeds (directory);
    }

    juce::MemoryBlock processorBlock (const juce::MemoryBlock& text)
    {
        juce::MemoryOutputStream out;
        // JUCE's stream writes ints little-endian, the same layout the processor reads; the length
        // counts the text alone, not the trailing zero.
        out.writeInt (0x21324356);
        out.writeInt ((int) text.getSize());
        out.write (text.getData(), text.getSize());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    void writeLargeStateSeeds (const juce::File& directory)
    {
        // 16 << 20 bytes is 16 MiB.
        constexpr size_t size = 16u << 20;
        const auto repeated = [] (const juce::String& head, const juce::String& unit, const juce::String& tail)
        {
            juce::MemoryOutputStream text;
            text << head;

            // Units are added only while head, units, one more unit, tail and the nine header and
            // terminator bytes stay below the size, so every block ends just under 16 MiB.
            while (text.getDataSize() + (size_t) unit.length() + (size_t) tail.length() + 9 < size)
                text << unit;

            text << tail;
            return text.getMemoryBlock();
        };

        // A held sound whose samples fill the block: refused by their length, before decoding.
        write (directory, "held-sound-huge", processorBlock (repeated ("<Parameters><HeldSound version=\"1\" sampleRate=\"44100\" rows=\"512\"><Channel samples=\"",
                                                                       "AAAA", "\"/></HeldSound></Parameters>")));
        write (directory, "many-parameters", processorBlock (repeated ("<Parameters>", "<PARAM id=\"haunt\" value=\"0.25\"/>", "</Parameters>")));
        // An empty tail leaves the root and every <a> unclosed, nesting millions of elements deep.
        write (directory, "unclosed-nesting", processorBlock (repeated ("<Parameters>", "<a>", "")));

        // size - 9 bytes of noise make the wrapped block exactly 16 MiB; the fixed seed makes the
        // file the same on every run.
        juce::MemoryBlock noise (size - 9);
        juce::Random random (9);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        write (directory, "not-text", processorBlock (noise));
    }

    void writeProcessSeeds (const juce::File& directory)
    {
        for (int layout = 0; layout < 6; ++layout)
        {
            juce::MemoryOutputStream out;
            // Layouts 0 to 5, with the high bit set on layout 5 only, giving 0x85.
            out.writeByte ((char) (layout | (layout == 5 ? 0x80 : 0)));

            // Fourteen bytes of 37 * (i + layout) mod 256, e.g. for layout 1: 37, 74, 111, ...
            for (int i = 0; i < 14; ++i)
                out.writeByte ((char) (37 * (i + layout) % 256));

            // 2400 little-endian floats of a sine at 0.05 radians per sample and amplitude 0.7.
            for (int i = 0; i < 4 * 600; ++i)
                out.writeFloat (0.7f * std::sin (0.05f * (float) i));

            write (directory, "layout-" + juce::String (layout), out.getMemoryBlock());
        }
    }
}

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: hollowmere_fuzz_seeds <state corpus dir> <process corpus dir> <large state dir>\n";
        return 2;
    }

    // Lives until main returns, so JUCE stays initialised while the processors are built and their
    // seeds written.
    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::File stateDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File processDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    const juce::File largeDir (juce::File::getCurrentWorkingDirectory().getChildFile (argv[3]));

    // The result is ignored; a directory that cannot be made shows up as failed writes.
    for (const auto& directory : { stateDir, processDir, largeDir })
        directory.createDirectory();

    writeStateSeeds (stateDir);
    writeProcessSeeds (processDir);
    writeLargeStateSeeds (largeDir);
    return 0;
}
