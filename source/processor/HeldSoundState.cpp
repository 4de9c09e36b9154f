/*
 * Turns the engine's held material into the text of a saved element and back again. textForSave
 * reads the material from the engine only while frozen, encodes it once with encode, and keeps
 * that text together with the version numbers it was read at, so later saves reuse it until those
 * versions change. parse checks every attribute and child before it hands anything back. Channel
 * samples are stored as base64 of their little-endian float bits: base64Of writes them and
 * samplesFrom reads them.
 */
#include "HeldSoundState.h"

#include "engine/SourceRecording.h"

#include <cstring>

const juce::Identifier HeldSoundState::tag { "HeldSound" };

namespace
{
    const juce::String formatVersion { "1" };
    const juce::Identifier channelTag { "Channel" };

    /** Digits with at most one point among them and nothing else, short enough that the
        framework's number parser reads it safely. */
    bool isPlainNumber (const juce::String& text, int maxLength)
    {
        // A single point may sit anywhere but first: "48000.0" and "5." pass, while ".5", "." and
        // "1.2.3" fail, because the first and last point indexes differ or text[0] is the point.
        return text.isNotEmpty() && text.length() <= maxLength
            && text.containsOnly ("0123456789.") && text.indexOfChar ('.') == text.lastIndexOfChar ('.')
            && text[0] != '.';
    }

    std::string base64Of (const std::vector<float>& samples)
    {
        // The block is sized to four bytes per sample up front, so the loop writes straight into
        // it.
        juce::MemoryBlock bytes (samples.size() * sizeof (float));
        auto* out = static_cast<char*> (bytes.getData());

        for (auto sample : samples)
        {
            std::uint32_t bits;
            std::memcpy (&bits, &sample, sizeof (bits));
            // Copying through a 32-bit integer keeps the float's exact bits, and swapping on
            // big-endian hosts makes the stored bytes little-endian on every machine.
            bits = juce::ByteOrder::swapIfBigEndian (bits);
            std::memcpy (out, &bits, sizeof (bits));
            out += sizeof (bits);
        }

        return juce::Base64::toBase64 (bytes.getData(), bytes.getSize()).toStdString();
    }

    bool samplesFrom (const juce::String& text, size_t count, std::vector<float>& samples)
    {
        // Checked before decoding, so a huge attribute costs nothing more.
        const auto bytes = count * sizeof (float);

        // Padded base64 of n bytes is ceil(n/3)*4 characters. For example, 10 samples are 40 bytes
        // and give (42)/3*4 = 56 characters. Any other length fails here.
        if ((size_t) text.getNumBytesAsUTF8() != (bytes + 2) / 3 * 4)
            return false;

        juce::MemoryOutputStream decoded (bytes);

        // The decoded size must match exactly, so text of the right length that decodes short
        // still fails.
        if (! juce::Base64::convertFromBase64 (decoded, text) || decoded.getDataSize() != bytes)
            return false;

        samples.resize (count);
        const auto* in = static_cast<const char*> (decoded.getData());

        for (auto& sample : samples)
        {
            // littleEndianInt reads the four bytes in the same order on any host, undoing the swap
            // made in base64Of.
            const auto bits = juce::ByteOrder::littleEndianInt (in);
            std::memcpy (&sample, &bits, sizeof (bits));
            in += sizeof (bits);
        }

        return true;
    }
}

HeldSoundState::HeldSoundState (const SpectralEngine& engineToRead)
    : engine (engineToRead)
{
}

std::shared_ptr<const std::string> HeldSoundState::textForSave (bool frozen)
{
    // One shared empty string is returned whenever there is nothing to save, so those calls
    // allocate nothing.
    static const auto none = std::make_shared<const std::string>();

    if (! frozen)
        return none;

    const juce::ScopedLock lock (cacheLock);

    // The cache is reused only while the engine's versions equal those the text was encoded from.
    // A new recording or a restore changes them.
    if (cachedText != nullptr && engine.getHeldMaterialVersions() == cachedVersions)
        return cachedText;

    // A failed read means the audio thread is recording again: a couple of tries, then no sound.
    HeldMaterial material;
    std::vector<std::uint32_t> versions;

    for (int attempt = 0; attempt < 3; ++attempt)
    {
        if (engine.readHeldMaterial (material, versions))
        {
            cachedText = std::make_shared<const std::string> (encode (material));
            cachedVersions = versions;
            return cachedText;
        }
    }

    // After three failed reads the cache is left as it was.
    return none;
}

std::string HeldSoundState::encode (const HeldMaterial& material)
{
    std::string text = "<" + tag.toString().toStdString() + " version=\"" + formatVersion.toStdString()
                     + "\" sampleRate=\"" + juce::String (material.sampleRate).toStdString()
                     + "\" rows=\"" + std::to_string (material.rows) + "\">";

    for (const auto& channel : material.channels)
        text += "<" + channelTag.toString().toStdString() + " samples=\"" + base64Of (channel) + "\"/>";

    return text + "</" + tag.toString().toStdString() + ">";
}

bool HeldSoundState::parse (const juce::XmlElement& element, HeldMaterial& material)
{
    const auto rate = element.getStringAttribute ("sampleRate");
    const auto rows = element.getStringAttribute ("rows");

    // rows must be whole, with at most three digits, and the rate has at most twelve characters,
    // before either string is converted.
    if (! element.hasTagName (tag.toString()) || element.getStringAttribute ("version") != formatVersion
         || ! isPlainNumber (rate, 12) || ! isPlainNumber (rows, 3) || rows.containsChar ('.'))
        return false;

    // Everything is built into a local result, so any failure leaves the caller's material
    // untouched.
    HeldMaterial result;
    result.sampleRate = rate.getDoubleValue();
    result.rows = rows.getIntValue();

    // Every child counts as a channel, so a child that is not a Channel fails the whole parse in
    // the loop below.
    const auto numChannels = element.getNumChildElements();

    if (numChannels < 1 || numChannels > HeldMaterial::maxChannels || result.rows < 1
         || result.rows > EngineConstants::historyRows)
        return false;

    // Every channel must carry exactly the sample count that this many rows take.
    const auto count = (size_t) SourceRecording::samplesForRows (result.rows);

    for (const auto* channel : element.getChildIterator())
    {
        result.channels.emplace_back();

        if (! channel->hasTagName (channelTag.toString())
             || ! samplesFrom (channel->getStringAttribute ("samples"), count, result.channels.back()))
            return false;
    }

    if (! result.isValid())
        return false;

    material = std::move (result);
    return true;
}
