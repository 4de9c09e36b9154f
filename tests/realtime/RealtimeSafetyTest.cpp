/*
 * Checks that the processor's audio-thread calls neither allocate nor lock, by counting both with
 * AudioThreadGuard around each processBlock or processBlockBypassed call. One test runs a table of
 * parameter and bus scenarios across many block sizes. Another shows the guard really counts.
 * Three more run the audio thread alongside message-thread work: an open editor's refresh, state
 * saves and restores, and blocks longer than the size announced to prepareToPlay. Buffers,
 * parameter changes and all other setup happen outside the guarded scope, so only the processing
 * call itself is counted.
 */
#include "AudioThreadGuard.h"

#include "editor/PluginEditor.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
    // One test case: parameter IDs with plain, unnormalised values to set, plus the main and
    // sidechain layouts; both layouts default to stereo.
    struct Scenario
    {
        const char* name;
        std::vector<std::pair<const char*, float>> parameters;
        juce::AudioChannelSet main = juce::AudioChannelSet::stereo();
        juce::AudioChannelSet sidechain = juce::AudioChannelSet::stereo();
    };

    // A function-local static, so the table is built once on first use; the test loop takes it by
    // reference.
    const std::vector<Scenario>& scenarios()
    {
        using Set = juce::AudioChannelSet;
        static const std::vector<Scenario> all {
            { "recording at defaults", {} },
            { "every stage at maximum", { { "haunt", 1.0f }, { "warp", 1.0f }, { "whisper", 1.0f }, { "drift", 1.0f } } },
            { "frozen, sync triangle", { { "seance", 0.6f }, { "release", 3.0f } } },
            { "frozen, sync saw up", { { "seance", 0.6f }, { "release", 5.0f }, { "wobbleShape", 1.0f } } },
            { "frozen, sync saw down", { { "seance", 0.6f }, { "release", 7.0f }, { "wobbleShape", 2.0f } } },
            { "frozen, free triangle", { { "seance", 0.3f }, { "wobbleMode", 1.0f } } },
            { "frozen, free saw up", { { "seance", 0.3f }, { "wobbleMode", 1.0f }, { "wobbleShape", 1.0f }, { "wobbleFreeMs", 20.0f } } },
            { "frozen, free saw down", { { "seance", 0.3f }, { "wobbleMode", 1.0f }, { "wobbleShape", 2.0f }, { "wobbleFreeMs", 4000.0f } } },
            { "stereo sidechain as source", { { "source", 1.0f }, { "haunt", 1.0f }, { "dryWet", 0.4f } } },
            { "mono sidechain as source", { { "source", 1.0f }, { "seance", 0.5f } }, Set::stereo(), Set::mono() },
            { "mono without sidechain", { { "drift", 0.7f }, { "whisper", 0.5f } }, Set::mono(), Set::disabled() },
            { "gain and mix ramps", { { "inputGain", 12.0f }, { "outputGain", -24.0f }, { "scGain", 6.0f }, { "dryWet", 0.0f } } },
        };
        return all;
    }

    // Takes a plain value such as 12 dB or 4000 ms and normalises it with the parameter's own
    // range before handing it to the host-notifying setter.
    void set (HollowmereProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    // The phase comes from the absolute sample index start + i, so consecutive blocks join without
    // a jump when callers advance start by the block size; channel c runs c + 1 times faster, so
    // channels differ.
    void fill (juce::AudioBuffer<float>& buffer, int start)
    {
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                buffer.setSample (c, i, 0.5f * std::sin (0.01f * (float) ((start + i) * (c + 1))));
    }
}

TEST (RealtimeSafety, ProcessingNeverAllocatesOrLocks)
{
    // Covers a single sample, an odd size, sizes around 512 and the maximum passed to
    // prepareToPlay, so both per-sample paths and chunked paths get exercised.
    const int blockSizes[] = { 1, 7, 64, 511, 512, 513, 4096, 8192 };

    for (const auto& scenario : scenarios())
    {
        HollowmereProcessor processor;
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (scenario.main);
        layout.inputBuses.add (scenario.sidechain);
        layout.outputBuses.add (scenario.main);
        ASSERT_TRUE (processor.setBusesLayout (layout)) << scenario.name;
        // 8192 is announced here so that every block size in the list stays within the prepared
        // maximum.
        processor.prepareToPlay (44100.0, 8192);

        // Buffers are the host's: sized before the guarded calls.
        const auto numChannels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        juce::AudioBuffer<float> buffer (numChannels, 8192);
        juce::MidiBuffer midi;
        int position = 0;

        for (const auto blockSize : blockSizes)
        {
            // avoidReallocating is true and the buffer was built at 8192, so shrinking and growing
            // back reuse the same memory, and the resize runs outside any guard.
            buffer.setSize (numChannels, blockSize, false, false, true);

            // The recording pass fills the history before the scenario's settings apply.
            for (int round = 0; round < 3; ++round)
            {
                // Parameters change between rounds, outside the guard, so the first block after
                // each change is still checked.
                if (round == 1)
                    for (const auto& [id, value] : scenario.parameters)
                        set (processor, id, value);

                // About 4096 samples per round whatever the block size: 4096 blocks of 1, 8 blocks
                // of 512, and at least one block of 8192.
                for (int repeat = 0; repeat < juce::jmax (1, 4096 / blockSize); ++repeat)
                {
                    fill (buffer, position);
                    position += blockSize;

                    // Constructed after fill, so only the processing call below is counted.
                    const AudioThreadGuard guard;

                    // In the last round, odd repeats are bypassed, so the switch between
                    // processing and bypass in both directions runs under the guard.
                    if (round == 2 && repeat % 2 == 1)
                        processor.processBlockBypassed (buffer, midi);
                    else
                        processor.processBlock (buffer, midi);

                    ASSERT_EQ (guard.getAllocations(), 0u) << scenario.name << ", block " << blockSize;
                    ASSERT_EQ (guard.getLocks(), 0u) << scenario.name << ", block " << blockSize;
                }
            }
        }
    }
}

// Shows that the guard counts what the other tests expect to be zero: the vector resize and the
// buffer's storage give two allocations, and one lock/unlock pair counts as one lock.
TEST (RealtimeSafety, TheGuardSeesAllocationsAndLocks)
{
    std::mutex mutex;
    std::vector<float> grown;
    std::size_t allocations = 0, locks = 0;

    {
        const AudioThreadGuard guard;
        grown.resize (100);
        juce::AudioBuffer<float> buffer (2, 64);
        mutex.lock();
        mutex.unlock();
        // Read inside the scope, while the guard is still alive.
        allocations = guard.getAllocations();
        locks = guard.getLocks();
    }

    EXPECT_EQ (allocations, 2u);
    EXPECT_EQ (locks, 1u);
}

// A host's audio thread keeps processing while the editor is open: the refresh timer reads the
// feeds and the message thread moves parameters and saves state. Only the audio thread's own calls
// are counted; the message thread may allocate as it likes.
TEST (RealtimeSafety, ProcessingNeverAllocatesOrLocksWhileTheEditorRuns)
{
    HollowmereProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    set (processor, "seance", 0.5f);
    // createEditor returns a base-class pointer; the unique_ptr owns the editor, which is
    // destroyed at the end of the test.
    auto editor = std::unique_ptr<HollowmereEditor> (static_cast<HollowmereEditor*> (processor.createEditor()));

    std::atomic<bool> finished { false };
    std::atomic<std::size_t> allocations { 0 }, locks { 0 };

    std::thread audio ([&]
    {
        // The buffer is built on the audio thread but before any guard, just as a host owns its
        // buffers.
        juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 512);
        juce::MidiBuffer midi;

        for (int block = 0; block < 2000; ++block)
        {
            fill (buffer, block * 512);
            const AudioThreadGuard guard;

            // Every fiftieth block (49, 99, ...) is bypassed, so switching mode while the editor
            // reads the feeds is covered.
            if (block % 50 == 49)
                processor.processBlockBypassed (buffer, midi);
            else
                processor.processBlock (buffer, midi);

            allocations += guard.getAllocations();
            locks += guard.getLocks();
        }

        finished = true;
    });

    // Runs until the audio thread finishes its 2000 blocks; haunt cycles through 0.0 to 0.9 and
    // wobbleMode toggles every seven ticks, so both kinds of parameter change while blocks run.
    for (int tick = 0; ! finished.load(); ++tick)
    {
        editor->timerCallback();
        set (processor, "haunt", (float) (tick % 10) / 10.0f);
        set (processor, "wobbleMode", (float) ((tick / 7) % 2));
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    audio.join();
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_EQ (locks.load(), 0u);
}

// Some hosts send more samples than they announced. The processor must cope without growing its
// buffers on the audio thread and without leaving the range of what it sized.
TEST (RealtimeSafety, BlocksLongerThanAnnouncedNeitherAllocateNorBreak)
{
    HollowmereProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    set (processor, "seance", 0.5f);
    // 16384 samples is 32 times the 512 announced.
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 16384);
    juce::MidiBuffer midi;

    for (int block = 0; block < 6; ++block)
    {
        fill (buffer, block * 16384);
        const AudioThreadGuard guard;

        // Blocks 2 and 5 are bypassed, so the bypass path also gets the oversized block.
        if (block % 3 == 2)
            processor.processBlockBypassed (buffer, midi);
        else
            processor.processBlock (buffer, midi);

        EXPECT_EQ (guard.getAllocations(), 0u) << "block " << block;
        EXPECT_EQ (guard.getLocks(), 0u) << "block " << block;

        // Only the main output channels are checked; the buffer may hold more channels than the
        // output bus.
        for (int c = 0; c < processor.getMainBusNumOutputChannels(); ++c)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                ASSERT_TRUE (std::isfinite (buffer.getSample (c, i))) << "block " << block << ", sample " << i;
    }
}

// A project or preset with a frozen sound loaded while the host plays: the history is rebuilt on
// the message thread and taken over by the audio thread between blocks, which neither allocates,
// frees nor locks for it; saves while frozen read the recording without stopping the audio thread.
TEST (RealtimeSafety, ProcessingNeverAllocatesOrLocksWhileHeldSoundsAreRestored)
{
    HollowmereProcessor processor;
    processor.prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (processor.getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;

    // 300 blocks of 512 samples (153600 samples, about 3.5 s at 44.1 kHz) fill the history without
    // any guard.
    for (int block = 0; block < 300; ++block)
    {
        fill (buffer, block * 512);
        processor.processBlock (buffer, midi);
    }

    set (processor, "seance", 0.5f);
    juce::MemoryBlock held;
    processor.getStateInformation (held);
    // The size check shows that the save carries the recorded audio and not just parameter values.
    ASSERT_GT (held.getSize(), 1000000u);

    std::atomic<bool> finished { false };
    std::atomic<int> blocks { 0 };
    std::atomic<std::size_t> allocations { 0 }, locks { 0 };

    std::thread audio ([&]
    {
        // Runs until the main thread sets finished; it reuses the buffer and MIDI, which the main
        // thread no longer touches.
        for (int block = 0; ! finished.load(); ++block)
        {
            fill (buffer, block * 512);
            const AudioThreadGuard guard;
            processor.processBlock (buffer, midi);
            allocations += guard.getAllocations();
            locks += guard.getLocks();
            ++blocks;
        }
    });

    for (int round = 0; round < 12; ++round)
    {
        // Each restore happens while the audio thread is running blocks.
        processor.setStateInformation (held.getData(), (int) held.getSize());

        if (round % 4 == 3)
            set (processor, "seance", 0.0f);    // records again, so the next save encodes anew

        const auto seen = blocks.load();

        // Waits for three more blocks, which gives the audio thread blocks in which to take over
        // the restored history before the next save or restore.
        while (blocks.load() < seen + 3)
            std::this_thread::yield();

        juce::MemoryBlock state;
        processor.getStateInformation (state);
    }

    finished = true;
    audio.join();
    EXPECT_EQ (allocations.load(), 0u);
    EXPECT_EQ (locks.load(), 0u);
}
