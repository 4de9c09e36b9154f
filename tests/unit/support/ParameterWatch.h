#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <vector>

/** Records what a parameter tells its listeners (the host is told the same way). */
struct ParameterWatch final : juce::AudioProcessorParameter::Listener
{
    explicit ParameterWatch (juce::AudioProcessorParameter& p) : parameter (p) { parameter.addListener (this); }
    ~ParameterWatch() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float newValue) override
    {
        values.push_back (newValue);
        insideGesture.push_back (gestureOpen);
    }

    void parameterGestureChanged (int, bool starting) override
    {
        ++gestures;
        gestureOpen = starting;
    }

    /** Every change so far was made inside a begin/end gesture, and every gesture ended. */
    bool allChangesInsideGestures() const
    {
        return ! gestureOpen && std::find (insideGesture.begin(), insideGesture.end(), false) == insideGesture.end();
    }

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
    std::vector<bool> insideGesture;
    int gestures = 0;
    bool gestureOpen = false;
};
