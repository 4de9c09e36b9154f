#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The three level meters of the editor's upper panel and the sidechain lamp beside them. Each
    meter spans -60 dBFS at its left end to +12 dBFS at its right, with 0 dBFS at 60/72 of its
    width; two 2-unit bars (left and right channel) run along its middle, coloured by their
    peak hold. The gain slider laid over a meter is drawn as a white marker on it. All
    coordinates are the editor's logical units.
*/
namespace LevelMeters
{
    /** Position of a linear level on the meter, 0 to 1; 0 below 0.001 (-60 dBFS). */
    float meterPosition (float level) noexcept;

    /** A bar's colour for the meter position of its peak hold: grey, plum, pink, red. */
    juce::Colour barColour (float peakPosition) noexcept;

    /** Where a meter's label is drawn: the 28 units that end 2 units left of the meter. The
        label and the meter itself never overlap, so either can be drawn without the other. */
    juce::Rectangle<int> labelBounds (juce::Rectangle<int> meter) noexcept;

    /** A meter's label, right-aligned in its `labelBounds`. */
    void paintMeterLabel (juce::Graphics& g, juce::Rectangle<int> meter, const juce::String& label);

    /** One meter without its label: background, bars, 0 dBFS tick, gain marker, clip lamp (lit
        while `clipFade` is above 0.001) and outline. */
    void paintMeter (juce::Graphics& g, juce::Rectangle<int> bounds, float levelL, float levelR,
                     float peakL, float peakR, float clipFade, const juce::Slider& gainSlider);

    /** Veils the sidechain meter while the sidechain is not the source. */
    void paintSidechainVeil (juce::Graphics& g, juce::Rectangle<int> meter);

    /** Covers the sidechain meter's label while the sidechain is not the source, and writes a
        dimmer one in its place. */
    void paintSidechainDimmedLabel (juce::Graphics& g, juce::Rectangle<int> meter);

    /** The pulsing lamp's two red-orange shades at `phase` (radians): the glow around it and
        its rim. The lamp's picture depends on nothing else. */
    struct LampPulse
    {
        juce::Colour glow, rim;
    };

    LampPulse lampPulse (float phase) noexcept;

    /** The sidechain lamp: glowing pink while selected, else pulsing red-orange with `phase`
        (radians). */
    void paintSidechainLamp (juce::Graphics& g, juce::Rectangle<int> lamp, bool selected, float phase);
}
