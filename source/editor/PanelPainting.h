#pragma once

#include <juce_graphics/juce_graphics.h>

/** The editor's framed panels: filled in the panel colour, outlined in translucent pink. */
inline void paintPanel (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (juce::Colour (0xff1a0f2e));
    g.fillRoundedRectangle (area, 8.0f);
    g.setColour (juce::Colour (0x40ff0066));
    g.drawRoundedRectangle (area, 8.0f, 1.0f);
}
