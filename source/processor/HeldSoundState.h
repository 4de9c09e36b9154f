#pragma once

#include "engine/HeldMaterial.h"
#include "engine/SpectralEngine.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/**
    The frozen sound in a saved state: one element, written into the block while Freeze is on and
    the channels hold a sound, that carries every channel's held material (HeldMaterial) and the
    rate it was recorded at:

        <HeldSound version="1" sampleRate="48000.0" rows="M"><Channel samples="..."/>...</HeldSound>

    `samples` is base64 of SourceRecording::samplesForRows (M) 32-bit little-endian floats.

    The material does not change while frozen, so its text is encoded once and kept until the
    channels record or restore something else.
*/
class HeldSoundState
{
public:
    explicit HeldSoundState (const SpectralEngine& engine);

    /** The element text a block saved now carries: empty unless `frozen` and the channels hold a
        sound. Never waits for the audio thread. */
    std::shared_ptr<const std::string> textForSave (bool frozen);

    /** Reads a restored element into `material`; false (and nothing to restore) unless the
        element is well formed and its material valid. */
    static bool parse (const juce::XmlElement& element, HeldMaterial& material);

    /** The element's tag. */
    static const juce::Identifier tag;

    /** The element text of a material. */
    static std::string encode (const HeldMaterial& material);

private:
    const SpectralEngine& engine;
    juce::CriticalSection cacheLock;
    std::shared_ptr<const std::string> cachedText;
    std::vector<std::uint32_t> cachedVersions;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeldSoundState)
};
