#include "support/AudioThread.h"
#include "support/EditorTestSupport.h"

// Everything a host's message thread does to a running instance, interleaved with the audio
// thread's blocks: the editor's refresh and painting read the feeds, state is saved and restored,
// parameters move. Run under ThreadSanitizer this shows every shared value is handed over safely.
TEST (Concurrency, MessageThreadWorkWhileAnotherThreadProcesses)
{
    HollowmereProcessor processor;
    juce::MemoryBlock defaults, moved;
    processor.getStateInformation (defaults);
    processor.apvts.getParameter (ParameterIDs::seance)->setValueNotifyingHost (1.0f);
    processor.apvts.getParameter (ParameterIDs::haunt)->setValueNotifyingHost (0.9f);
    processor.getStateInformation (moved);

    {
        hollowmere::test::AudioThread audio (processor, 128);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        auto& refresh = *static_cast<HollowmereEditor*> (editor.get());
        const auto& parameters = processor.getParameters();
        juce::Random random (11);

        for (int round = 0; round < 120; ++round)
        {
            refresh.timerCallback();
            parameters[random.nextInt (parameters.size())]->setValueNotifyingHost (random.nextFloat());

            if (round % 10 == 0)
            {
                const auto& state = round % 20 == 0 ? moved : defaults;
                processor.setStateInformation (state.getData(), (int) state.getSize());
                juce::MemoryBlock saved;
                processor.getStateInformation (saved);
                EXPECT_GT (saved.getSize(), 0u);
            }

            if (round % 30 == 0)
                editor->createComponentSnapshot (editor->getLocalBounds());

            audio.waitForBlocks (1);
        }

        processor.setStateInformation (moved.getData(), (int) moved.getSize());
        audio.waitForBlocks (4);
        EXPECT_EQ (audio.badSamples(), 0);
        editor.reset();
    }

    // Frozen on what the audio thread recorded, the block now carries that sound as well: its
    // parameters are those of the block restored.
    juce::MemoryBlock last;
    processor.getStateInformation (last);
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (last.getData()) + 8, (int) last.getSize() - 9);
    const auto withoutSound = text.upToFirstOccurrenceOf ("<HeldSound", false, false)
                            + text.fromFirstOccurrenceOf ("</HeldSound>", false, false);
    EXPECT_NE (withoutSound, text);
    EXPECT_EQ (withoutSound, juce::String::fromUTF8 (static_cast<const char*> (moved.getData()) + 8, (int) moved.getSize() - 9));
}

// A frozen sound saved, restored and rebuilt while the audio thread records, freezes and thaws.
TEST (Concurrency, HeldSoundsSavedAndRestoredWhileAnotherThreadProcesses)
{
    HollowmereProcessor processor;
    auto* seance = processor.apvts.getParameter (ParameterIDs::seance);
    juce::MemoryBlock held;

    {
        hollowmere::test::AudioThread audio (processor, 128);
        audio.waitForBlocks (200);
        seance->setValueNotifyingHost (0.5f);
        audio.waitForBlocks (8);
        processor.getStateInformation (held);

        for (int round = 0; round < 60; ++round)
        {
            seance->setValueNotifyingHost (round % 3 == 0 ? 0.0f : 0.5f);
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);

            if (round % 4 == 0)
                processor.setStateInformation (held.getData(), (int) held.getSize());

            audio.waitForBlocks (1);
        }

        audio.waitForBlocks (4);
        EXPECT_EQ (audio.badSamples(), 0);
    }

    EXPECT_GT (held.getSize(), 2u * 4u * (size_t) SourceRecording::samplesForRows (2));
}
