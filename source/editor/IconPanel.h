#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/**
    The layer of the lower panel and the five effect icons above the knobs, in the slot order
    haunt, whisper, seance (Freeze), drift (Blur), warp (Drive). Each icon's opacity follows
    whether its parameter is above 0, and it flashes lavender when its knob changes value. It
    covers the editor's whole canvas, draws only the lower panel, and takes no mouse events.

    The panel is drawn after the spectrum display, so a clipping output's haunt curve passes under
    it, as the editor's picture has it. An icon is repainted only when its opacity or flash moved.
*/
class IconPanel final : public juce::Component
{
public:
    static constexpr size_t numIcons = 5;

    /** The tinted icons at their decoded size; an invalid one is never drawn. */
    explicit IconPanel (std::array<juce::Image, numIcons> sources);
    ~IconPanel() override = default;

    /** Icon squares on the canvas; each icon is rendered anew only when its size in pixels
        (at `uiScale` pixels a unit) changed, so painting draws it without resampling. */
    void layOut (const std::array<juce::Rectangle<int>, numIcons>& bounds, float uiScale);

    /** Lights an icon at full flash. */
    void flash (size_t slot);

    /** One tick: flashes fade by 0.06, opacities move 15 % of the way toward 1 for an `active`
        slot and toward 0.3 otherwise. */
    void refresh (const std::array<bool, numIcons>& active);

    /** The Freeze icon's opacity, which the wobble controls share. */
    float freezeActivity() const noexcept { return activity[2]; }

    /** Each icon's value-change flash, 1 down to 0. */
    const std::array<float, numIcons>& getFlashes() const noexcept { return flashes; }

    /** Each icon's opacity, 0.3 to 1. */
    const std::array<float, numIcons>& getActivities() const noexcept { return activity; }

    /** An icon as last rendered for its size in pixels; invalid before the first layout. */
    const juce::Image& getRenderedIcon (size_t slot) const noexcept { return images[slot]; }

    void paint (juce::Graphics& g) override;

private:
    std::array<juce::Image, numIcons> sources;
    std::array<juce::Image, numIcons> images;
    std::array<juce::Rectangle<int>, numIcons> iconBounds;

    /** Value-change flash per icon, 1 down to 0, and icon opacity, 0.3 to 1. */
    std::array<float, numIcons> flashes {};
    std::array<float, numIcons> activity { 0.3f, 0.3f, 0.3f, 0.3f, 0.3f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IconPanel)
};
