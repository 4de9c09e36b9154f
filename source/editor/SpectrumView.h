#pragma once

#include "SpectrumDisplay.h"
#include "engine/DisplayFeeds.h"

#include <juce_gui_basics/juce_gui_basics.h>

/**
    The layer of the spectrum display: the editor's copies of the display curves and the scope,
    and the values that shade them. It covers the editor's whole canvas, because a clipping output
    draws the haunt curve beyond the strip, and takes no mouse events.

    Each refresh timer tick copies the feeds; only when something the display draws has changed
    does it repaint, and then only the area its curves covered before and cover now.
*/
class SpectrumView final : public juce::Component
{
public:
    /** What the display draws from. */
    struct Picture
    {
        SpectrumDisplay::Curve live {}, nimbre {}, output {};
        SpectrumDisplay::Scope scope {};   // oldest sample first
        float haunt = 0.0f;
        float mix = 0.0f;
        float outputLevel = 0.0f;   // linear; drawn only through the haunt curve's level factor
    };

    SpectrumView();
    ~SpectrumView() override = default;

    /** The display's bounds on the canvas. */
    void setDisplayBounds (juce::Rectangle<int> bounds);

    /** One tick: copies the curves and the scope (oldest sample first) once the processor has
        produced spectra, and takes the values that shade them: `haunt` (the parameter's real
        value), the smoothed dry/wet `mix` and the louder output meter level. */
    void refresh (DisplayFeeds& feeds, float haunt, float mix, float outputLevel);

    /** What the last refresh left to draw. */
    const Picture& getPicture() const noexcept { return shown; }

    /** Where the display's own fill covers every pixel with an opaque colour, on the canvas:
        the strip without its rounded corners and smoothed edges. Whatever lies beneath it is
        painted over, so the editor need not paint it. */
    juce::Rectangle<float> getOpaqueArea() const noexcept;

    void paint (juce::Graphics& g) override;

private:
    /** For screen readers, a picture with a title and a short description. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    static bool samePicture (const Picture& a, const Picture& b) noexcept;

    /** Where the strip paints its fill and outline, on the canvas. */
    juce::Rectangle<int> stripArea() const noexcept;

    /** Where the curves of `picture` paint, with their widest strokes, on the canvas; within the
        strip unless the output clips. */
    juce::Rectangle<int> curveArea (const Picture& picture) const;

    juce::Rectangle<int> displayBounds;
    Picture shown;
    juce::Rectangle<int> shownCurves;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectrumView)
};
