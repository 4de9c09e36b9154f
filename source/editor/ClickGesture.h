#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    A parameter change made by a click, sent to the host as one complete change gesture, so that
    hosts recording automation in touch or latch mode record it. `normalisedValue` is 0 to 1.
*/
inline void setParameterByClick (juce::AudioProcessorParameter& parameter, float normalisedValue)
{
    parameter.beginChangeGesture();
    parameter.setValueNotifyingHost (normalisedValue);
    parameter.endChangeGesture();
}
