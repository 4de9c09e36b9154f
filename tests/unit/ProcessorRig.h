#pragma once

#include "processor/PluginProcessor.h"

#include <functional>
#include <vector>

/** A processor driven the way a host drives it: bus layout, parameters in real units, blocks. */
struct ProcessorRig
{
    using Signal = std::vector<std::vector<float>>;    // [channel][sample]

    /**
        Main buses of `mainChannels` and a sidechain of `sidechainChannels` (the main width when
        negative, none when 0), then prepareToPlay.
    */
    bool prepare (int mainChannels, double sampleRate = 44100.0, int sidechainChannels = -1)
    {
        const auto setOf = [] (int width)
        {
            return width == 0 ? juce::AudioChannelSet::disabled()
                 : width == 1 ? juce::AudioChannelSet::mono()
                              : juce::AudioChannelSet::stereo();
        };

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (setOf (mainChannels));
        layout.inputBuses.add (setOf (sidechainChannels < 0 ? mainChannels : sidechainChannels));
        layout.outputBuses.add (setOf (mainChannels));

        if (! processor.setBusesLayout (layout))
            return false;

        processor.prepareToPlay (sampleRate, 512);
        return true;
    }

    void set (const char* id, float realValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    /** Haunt 0 at full wet with every other control at its default: the pipeline's identity. */
    void setIdentity()
    {
        set ("haunt", 0.0f);
        set ("dryWet", 1.0f);
    }

    /**
        Plays `input` on the main bus and `sidechain` (when given) on the sidechain bus in blocks
        of `blockSize`; the main output. Each block goes to processBlockBypassed while `bypassed`
        is true, as a host calls it while its bypass is on.
    */
    Signal render (const Signal& input, int blockSize, const Signal& sidechain = {})
    {
        const auto numChannels = (int) input.size();
        const auto numSamples = (int) input.front().size();
        const auto mainWidth = processor.getChannelCountOfBus (true, 0);
        const auto width = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        Signal output ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

        juce::AudioBuffer<float> buffer (width, blockSize);
        juce::MidiBuffer midi;

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto n = juce::jmin (blockSize, numSamples - start);
            buffer.setSize (width, n, false, false, true);
            buffer.clear();

            for (int c = 0; c < numChannels; ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data() + start, n);

            for (int c = 0; c < (int) sidechain.size() && mainWidth + c < width; ++c)
                buffer.copyFrom (mainWidth + c, 0, sidechain[(size_t) c].data() + start, n);

            if (bypassed)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            for (int c = 0; c < numChannels; ++c)
                std::copy (buffer.getReadPointer (c), buffer.getReadPointer (c) + n, output[(size_t) c].data() + start);
        }

        return output;
    }

    HollowmereProcessor processor;
    bool bypassed = false;
};

/** Samples `from` to `from + numSamples - 1` of `signal (channel, sample)` on each channel. */
inline ProcessorRig::Signal makeSignal (int numChannels, int numSamples, const std::function<float (int, int)>& signal,
                                        int from = 0)
{
    ProcessorRig::Signal result ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            result[(size_t) c][(size_t) i] = signal (c, from + i);

    return result;
}

/** Deterministic noise in -1 to 1, a different stream per channel. */
inline ProcessorRig::Signal makeNoise (int numChannels, int numSamples, juce::int64 seed = 1)
{
    juce::Random random (seed);
    ProcessorRig::Signal signal ((size_t) numChannels, std::vector<float> ((size_t) numSamples));

    for (auto& channel : signal)
        for (auto& sample : channel)
            sample = random.nextFloat() * 2.0f - 1.0f;

    return signal;
}
