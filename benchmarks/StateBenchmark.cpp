#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

/*
    What saving and restoring a frozen sound costs the host's thread: the first save after the
    sound was recorded (it encodes the material), every later save (it reuses the encoding), and a
    restore that rebuilds the history, at the recorded rate and at another one. Each next to the
    same operation on a block without a sound, today's cost. Counters give the block sizes.
*/
namespace
{
    /** A processor of `channels` channels at `rate` holding a full history of a sound, frozen. */
    struct FrozenInstance
    {
        FrozenInstance (int channels, double rate)
        {
            auto layout = processor.getBusesLayout();
            const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
            layout.inputBuses.getReference (0) = set;
            layout.inputBuses.getReference (1) = juce::AudioChannelSet::disabled();
            layout.outputBuses.getReference (0) = set;
            processor.setBusesLayout (layout);
            processor.prepareToPlay (rate, 512);
            play (600);
            freeze (true);
        }

        void play (int blocks)
        {
            juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 512);
            juce::MidiBuffer midi;

            for (int block = 0; block < blocks; ++block, position += 512)
            {
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int i = 0; i < 512; ++i)
                        buffer.setSample (c, i, 0.3f * std::sin (0.031f * (float) (position + i) * (float) (c + 1)));

                processor.processBlock (buffer, midi);
            }
        }

        void freeze (bool frozen)
        {
            auto* seance = processor.apvts.getParameter ("seance");
            seance->setValueNotifyingHost (frozen ? 0.5f : 0.0f);
        }

        juce::MemoryBlock save()
        {
            juce::MemoryBlock block;
            processor.getStateInformation (block);
            return block;
        }

        HollowmereProcessor processor;
        int position = 0;
    };

    void SaveFirst (benchmark::State& state)
    {
        FrozenInstance instance ((int) state.range (0), (double) state.range (1));
        size_t size = 0;

        for (auto _ : state)
        {
            // One more recorded frame: the next save has a new sound to encode.
            state.PauseTiming();
            instance.freeze (false);
            instance.play (1);
            instance.freeze (true);
            state.ResumeTiming();
            size = instance.save().getSize();
        }

        state.counters["block_MB"] = (double) size / 1.0e6;
    }

    void SaveCached (benchmark::State& state)
    {
        FrozenInstance instance ((int) state.range (0), (double) state.range (1));
        instance.save();

        for (auto _ : state)
            benchmark::DoNotOptimize (instance.save().getSize());
    }

    void SaveNotFrozen (benchmark::State& state)
    {
        FrozenInstance instance ((int) state.range (0), (double) state.range (1));
        instance.freeze (false);

        for (auto _ : state)
            benchmark::DoNotOptimize (instance.save().getSize());
    }

    /** Restores a block saved at range(1) Hz into an instance prepared at range(2) Hz. */
    void Restore (benchmark::State& state)
    {
        FrozenInstance source ((int) state.range (0), (double) state.range (1));
        const auto block = source.save();
        FrozenInstance target ((int) state.range (0), (double) state.range (2));

        for (auto _ : state)
        {
            target.processor.setStateInformation (block.getData(), (int) block.getSize());
            state.PauseTiming();
            target.play (1);    // takes the rebuilt history over, freeing the previous one
            state.ResumeTiming();
        }
    }

    void RestoreNotFrozen (benchmark::State& state)
    {
        FrozenInstance source ((int) state.range (0), (double) state.range (1));
        source.freeze (false);
        const auto block = source.save();

        for (auto _ : state)
            source.processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    /** A 16 MiB block whose held sound claims a full ring of samples but holds far more text. */
    void RestoreHugeHeldSound (benchmark::State& state)
    {
        FrozenInstance target (2, 44100.0);
        juce::MemoryOutputStream text;
        text << "<Parameters><HeldSound version=\"1\" sampleRate=\"44100\" rows=\"512\"><Channel samples=\"";

        while (text.getDataSize() < (16u << 20) - 64)
            text << "AAAA";

        text << "\"/></HeldSound></Parameters>";

        juce::MemoryOutputStream block;
        block.writeInt (0x21324356);
        block.writeInt ((int) text.getDataSize());
        block.write (text.getData(), text.getDataSize());
        block.writeByte (0);

        for (auto _ : state)
            target.processor.setStateInformation (block.getData(), (int) block.getDataSize());
    }
}

BENCHMARK (RestoreHugeHeldSound)->Unit (benchmark::kMillisecond);
BENCHMARK (SaveNotFrozen)->Args ({ 2, 44100 })->Unit (benchmark::kMillisecond);
BENCHMARK (SaveFirst)->ArgsProduct ({ { 1, 2 }, { 44100, 96000 } })->Unit (benchmark::kMillisecond);
BENCHMARK (SaveCached)->ArgsProduct ({ { 1, 2 }, { 44100, 96000 } })->Unit (benchmark::kMillisecond);
BENCHMARK (RestoreNotFrozen)->Args ({ 2, 44100 })->Unit (benchmark::kMillisecond);
BENCHMARK (Restore)->Args ({ 2, 44100, 44100 })->Args ({ 1, 44100, 44100 })->Args ({ 2, 48000, 44100 })
                   ->Args ({ 2, 44100, 96000 })->Unit (benchmark::kMillisecond);
