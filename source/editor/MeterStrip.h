#pragma once

#include "engine/DisplayFeeds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The layer of the three level meters ("IN", "SC", "OUT"), the sidechain dimming and the
    sidechain lamp, with their ballistics. It covers the editor's whole 640 x 540 canvas, draws
    only around the meters and takes no mouse events (the editor handles the lamp and clip-lamp
    clicks).

    Each refresh timer tick runs the ballistics, then repaints only the meters whose picture changed,
    without their labels: a settled meter (no bar, lamp at rest) costs nothing. Arrays of six follow input L/R, sidechain
    L/R, output L/R; arrays of three follow input, sidechain, output.
*/
class MeterStrip final : public juce::Component
{
public:
    static constexpr size_t numChannels = 6;
    static constexpr size_t numMeters = 3;

    /** The gain sliders laid over the meters; their values are drawn as the gain markers. */
    MeterStrip (const juce::Slider& inputGain, const juce::Slider& sidechainGain, const juce::Slider& outputGain);
    ~MeterStrip() override = default;

    /** Rows, clip lamps and the lamp on the canvas. */
    void setLayout (const std::array<juce::Rectangle<int>, 3>& meters, juce::Rectangle<int> lamp);

    /** One tick: meter levels and peak holds from the feeds' block peaks, the clip latches taken
        from the feeds, the clip lamps' fade and the lamp's pulse. */
    void refresh (DisplayFeeds& feeds);

    bool isSidechainSelected() const noexcept { return sidechainSelected; }
    void setSidechainSelected (bool selected);

    /** A click on a lit clip lamp puts it out until the next clip. */
    void clearClip (size_t meter);

    /** The louder of the two output meter levels, linear. */
    float outputLevel() const noexcept { return juce::jmax (levels[4], levels[5]); }

    /** The meter levels and their peak holds the meters show, linear sample magnitudes. */
    const std::array<float, numChannels>& getLevels() const noexcept { return levels; }
    const std::array<float, numChannels>& getPeaks() const noexcept { return peaks; }

    /** Per meter: a clip seen and not yet cleared, and its lamp's brightness, 0 to 1. */
    const std::array<bool, numMeters>& getClipLatches() const noexcept { return clipLatched; }
    const std::array<float, numMeters>& getClipFades() const noexcept { return clipFade; }

    /** The pulse phase of the sidechain lamp, radians; it stands still while the sidechain is
        selected. */
    float getLampPhase() const noexcept { return lampPhase; }

    /** The output level as screen readers speak it: "-12.3 dBFS", or "below -60 dBFS" where the
        meters show no bar. */
    juce::String outputLevelText() const;

    void paint (juce::Graphics& g) override;

private:
    /** For screen readers, a read-only picture whose value is the output level. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** What one meter shows, without its label; the meter is repainted when this changes. The
        label changes only with the dimming, and `setSidechainSelected` repaints it. */
    struct RowPicture
    {
        float leftWidth, rightWidth;          // bar lengths as meter positions, 0 to 1
        juce::uint32 leftColour, rightColour; // bar colours, from the peak holds
        float gain;                           // the marker's slider value
        float clipFade;
        bool dimmed;

        bool operator== (const RowPicture& other) const noexcept;
    };

    RowPicture pictureOfRow (size_t meter) const noexcept;
    /** The lamp's look: steady, or its two pulsing shades. */
    juce::uint64 lampPicture() const noexcept;

    /** Where row `meter` draws its label, its meter with the outline, and both. The sidechain
        row's label area holds the lamp too. */
    juce::Rectangle<int> labelArea (size_t meter) const noexcept;
    juce::Rectangle<int> meterArea (size_t meter) const noexcept;
    juce::Rectangle<int> rowArea (size_t meter) const noexcept;
    juce::Rectangle<int> lampArea() const noexcept;

    std::array<const juce::Slider*, numMeters> gainSliders;

    /** Meter ballistics, linear sample magnitudes. */
    std::array<float, numChannels> levels {};
    std::array<float, numChannels> peaks {};

    /** A clip seen and not yet cleared, and its lamp's brightness. */
    std::array<bool, numMeters> clipLatched {};
    std::array<float, numMeters> clipFade {};

    /** True while the sidechain is the selected source: the lamp glows and the SC meter is clear. */
    bool sidechainSelected = false;

    /** Pulse phase of the lamp while the sidechain is not selected, radians. */
    float lampPhase = 0.0f;

    std::array<juce::Rectangle<int>, numMeters> meterBounds;
    juce::Rectangle<int> lampBounds;

    std::array<RowPicture, numMeters> drawnRows {};
    juce::uint64 drawnLamp = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterStrip)
};
