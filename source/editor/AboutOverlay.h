#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    The about panel: covers the whole editor while shown, with a centred panel holding the maker's
    logo, the product's name, a credit, the maker's web link and the version with its build stamp.
    It starts hidden and is shown by a click on the editor's logo; any click outside the link
    hides it again. Coordinates are the editor's design units (the overlay is 640 x 540 there).

    For screen readers it is a dialog titled "About Hollowmere", described by its text lines.
    Opened from the keyboard it takes the keyboard focus, keeps it while open (Tab goes nowhere
    else) and hands it back to where it was when it closes; Escape, Return and Space close it.
*/
class AboutOverlay : public juce::Component
{
public:
    explicit AboutOverlay (juce::Image logoImage);
    ~AboutOverlay() override = default;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& e) override;
    bool keyPressed (const juce::KeyPress& key) override;

    /** Shows the panel over everything; with `takeFocus` the keyboard focus moves into it. */
    void open (bool takeFocus);

    /** Hides the panel and gives the keyboard focus back if it took it. */
    void close();

    const juce::Image& getLogo() const noexcept { return logo; }

    /** Where the link was last drawn; empty until the first paint. */
    juce::Rectangle<float> getLinkArea() const noexcept { return linkArea; }

    /** The maker's web address, opened from the link. */
    static juce::URL makerAddress();

    /** "Mmm dd yyyy hh:mm:ss": when this code was compiled. */
    static juce::String buildStamp();

    /** Hands the maker's address to the system's default browser. Replaceable, so that tests
        can click the link without starting a browser. */
    std::function<void (const juce::URL&)> openLink = [] (const juce::URL& url) { url.launchInDefaultBrowser(); };

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    /** The panel's text lines above the version, in reading order. */
    static juce::StringArray textLines();

    juce::Image logo;
    juce::Rectangle<float> linkArea;

    /** Where the keyboard focus was when the panel took it; null when it did not. */
    juce::Component::SafePointer<juce::Component> focusBeforeOpening;
    bool tookFocus = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutOverlay)
};
