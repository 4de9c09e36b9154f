/*
 * Paints and drives the about panel. The constructor sets up its accessible title, its description
 * and its focus rules, while open and close show and hide it and move the keyboard focus in and
 * back. paint lays the panel out from top to bottom, centred in the component, and records where
 * it drew the link. mouseDown tests clicks against that recorded area to choose between opening
 * the link and closing the panel.
 */
#include "AboutOverlay.h"

#include <utility>

namespace
{
    // Sizes are in design units; paint centres the panel using integer division.
    constexpr float panelWidth = 320.0f;
    constexpr float panelHeight = 370.0f;
    constexpr float panelCorner = 12.0f;
    constexpr float panelOutline = 1.5f;
    constexpr float logoHeight = 64.0f;

    const juce::Colour backdropColour { 0xdd0d0818 };
    const juce::Colour panelColour { 0xff1a0f2e };
    const juce::Colour accentColour { 0xffff0066 };

    const char* const linkText = "brackenfold.com";
    const char* const linkAddress = "https://brackenfold.com";

    // Each line is centred across the panel's full width in a box of the given height; the final
    // true asks for ellipses when the text is too wide.
    void drawLine (juce::Graphics& g, const juce::String& text, float x, float y, float height,
                   juce::Colour colour, float fontHeight, int style)
    {
        g.setColour (colour);
        g.setFont (juce::Font (fontHeight, style));
        g.drawText (text, juce::Rectangle<float> (x, y, panelWidth, height), juce::Justification::centred, true);
    }
}

AboutOverlay::AboutOverlay (juce::Image logoImage)
    : logo (std::move (logoImage))
{
    setInterceptsMouseClicks (true, true);
    setTitle ("About Hollowmere");
    // The description holds the text lines but not the version line.
    setDescription (textLines().joinIntoString (", "));
    setWantsKeyboardFocus (true);
    // Opened by a click it leaves the keyboard where it was, with the host.
    setMouseClickGrabsKeyboardFocus (false);
}

juce::StringArray AboutOverlay::textLines()
{
    return { "Hollowmere", "spectral freeze & morph", "Designed and built by", "Brackenfold", linkText };
}

void AboutOverlay::open (bool takeFocus)
{
    setVisible (true);
    // Raises the panel without taking focus; focus moves only in the branch below.
    toFront (false);

    if (! takeFocus)
        return;

    // SafePointer becomes null if that component is deleted while the panel is open.
    focusBeforeOpening = juce::Component::getCurrentlyFocusedComponent();
    tookFocus = true;
    grabKeyboardFocus();
}

void AboutOverlay::close()
{
    setVisible (false);

    // Reads and clears the flag in one step, so a second close, or a close after a mouse-opened
    // panel, leaves the focus where it is.
    if (! std::exchange (tookFocus, false))
        return;

    if (auto* previous = focusBeforeOpening.getComponent(); previous != nullptr && previous->isShowing())
        previous->grabKeyboardFocus();

    focusBeforeOpening = nullptr;
}

bool AboutOverlay::keyPressed (const juce::KeyPress& key)
{
    const auto code = key.getKeyCode();

    // These keys are consumed; other keys return false and go on to the parents, except Tab.
    if (code == juce::KeyPress::escapeKey || code == juce::KeyPress::returnKey || code == juce::KeyPress::spaceKey)
    {
        close();
        return true;
    }

    // While the panel is open the keyboard stays in it: Tab has nowhere else to go.
    return code == juce::KeyPress::tabKey;
}

std::unique_ptr<juce::AccessibilityHandler> AboutOverlay::createAccessibilityHandler()
{
    juce::AccessibilityActions actions;
    actions.addAction (juce::AccessibilityActionType::press, [this] { close(); });
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::dialogWindow, std::move (actions));
}

juce::URL AboutOverlay::makerAddress()
{
    return juce::URL (linkAddress);
}

juce::String AboutOverlay::buildStamp()
{
    return juce::String (__DATE__) + " " + juce::String (__TIME__);
}

void AboutOverlay::paint (juce::Graphics& g)
{
    g.fillAll (backdropColour);

    // Integer division: at 640 x 540 the panel's origin is (160, 85).
    const auto x = (float) ((getWidth() - (int) panelWidth) / 2);
    const auto top = (float) ((getHeight() - (int) panelHeight) / 2);
    const juce::Rectangle<float> panel (x, top, panelWidth, panelHeight);

    g.setColour (panelColour);
    g.fillRoundedRectangle (panel, panelCorner);
    g.setColour (accentColour);
    g.drawRoundedRectangle (panel, panelCorner, panelOutline);

    auto y = top + 16.0f;

    if (logo.isValid())
    {
        // The box keeps the logo's aspect ratio at 64 units tall, so a 128 x 64 image is drawn 128
        // wide.
        const auto boxWidth = logoHeight * ((float) logo.getWidth() / (float) logo.getHeight());
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logo, juce::Rectangle<float> (x + panelWidth / 2.0f - boxWidth / 2.0f, y, boxWidth, logoHeight),
                     juce::RectanglePlacement::centred);
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
        y += 76.0f;
    }

    const auto plain = juce::Font::plain;
    drawLine (g, "Hollowmere", x, y, 26.0f, accentColour, 22.0f, juce::Font::bold);
    y += 28.0f;
    drawLine (g, "spectral freeze & morph", x, y, 16.0f, juce::Colours::white.withAlpha ((juce::uint8) 0x73), 11.0f, plain);
    y += 26.0f;
    drawLine (g, "Designed and built by", x, y, 18.0f, juce::Colours::white.withAlpha ((juce::uint8) 0xd9), 13.0f, plain);
    y += 20.0f;
    drawLine (g, "Brackenfold", x, y, 18.0f, juce::Colours::white.withAlpha ((juce::uint8) 0xd9), 13.0f, plain);
    y += 26.0f;

    // Recorded while painting, so mouseDown hits exactly what was drawn. Until the first paint the
    // area is empty and no click matches it.
    linkArea = { x, y, panelWidth, 18.0f };
    drawLine (g, linkText, x, y, 18.0f, accentColour, 12.0f, plain);
    y += 28.0f;

    // "v" and the version macro join at compile time; the build stamp is added at run time.
    drawLine (g, "v" JucePlugin_VersionString " | Build " + buildStamp(), x, y, 14.0f,
              juce::Colours::white.withAlpha ((juce::uint8) 0x4c), 10.0f, plain);
}

void AboutOverlay::mouseDown (const juce::MouseEvent& e)
{
    const auto click = e.position;

    // Half-open on both axes, like every hit rectangle of the editor.
    if (click.x >= linkArea.getX() && click.x < linkArea.getRight()
        && click.y >= linkArea.getY() && click.y < linkArea.getBottom())
    {
        // A click on the link never closes the panel, whether or not openLink is set.
        if (openLink != nullptr)
            openLink (makerAddress());

        return;
    }

    close();
}
