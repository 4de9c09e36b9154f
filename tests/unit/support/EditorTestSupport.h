#pragma once

#include "editor/PluginEditor.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

/** A mouse event at `position` on `target`, in its own coordinates: no button, no drag. */
inline juce::MouseEvent mouseEventOn (juce::Component& target, juce::Point<float> position)
{
    return { juce::Desktop::getInstance().getMainMouseSource(), position, {}, juce::MouseInputSource::defaultPressure,
             0.0f, 0.0f, 0.0f, 0.0f, &target, &target, juce::Time(), position, juce::Time(), 1, false };
}

/**
    A prepared processor and an open editor on it; the test drives the refresh timer by hand. The
    editor's parts are found by their component IDs, each read through its own interface.
*/
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        processor.prepareToPlay (44100.0, 512);
    }

    void openEditor()
    {
        editor.reset (static_cast<HollowmereEditor*> (processor.createEditor()));
    }

    void TearDown() override
    {
        editor.reset();
    }

    /** Sets a parameter, in its own units, as the host would. */
    void setParameter (const char* id, float realValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (realValue));
    }

    float realValue (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); }

    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            editor->timerCallback();
    }

    /** The editor's child with the component ID `id`, as the type it is; a child that is missing
        or of another type fails the test. */
    template <typename ComponentType = juce::Component>
    ComponentType& child (const juce::String& id) const
    {
        if (auto* found = dynamic_cast<ComponentType*> (editor->findChildWithID (id)))
            return *found;

        throw std::logic_error ("the editor has no child \"" + id.toStdString() + "\" of the type asked for");
    }

    /** A knob or gain slider, known by its parameter's ID. */
    juce::Slider& slider (const char* parameterID) const { return child<juce::Slider> (parameterID); }

    juce::Label& helpLine() const { return child<juce::Label> ("help"); }
    const MeterStrip& meters() const { return child<MeterStrip> ("meters"); }
    const IconPanel& icons() const { return child<IconPanel> ("icons"); }

    HollowmereProcessor processor;
    std::unique_ptr<HollowmereEditor> editor;
};
