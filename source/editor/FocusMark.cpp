#include "FocusMark.h"

#include <algorithm>

namespace
{
    const juce::Colour markColour { 0xffff3d7f };
    constexpr float lineWidth = 1.5f;
    constexpr float glowWidth = 4.0f;
    constexpr float glowAlpha = 0.3f;
    constexpr float frameGap = 2.0f;
    constexpr float frameCorner = 3.0f;
}

FocusMark::FocusMark()
{
    setInterceptsMouseClicks (false, false);
    // Decoration: screen readers learn of focus from the controls themselves.
    setAccessible (false);
}

FocusMark::~FocusMark()
{
    for (auto* control : controls)
        control->removeKeyListener (&keyPresses);

    if (editor != nullptr)
    {
        editor->removeKeyListener (&keyPresses);
        editor->removeMouseListener (&mousePresses);
    }
}

void FocusMark::watch (juce::Component& e)
{
    editor = &e;
    // Keys that no control used, Tab among them, reach the editor's listeners.
    editor->addKeyListener (&keyPresses);
    editor->addMouseListener (&mousePresses, true);
}

void FocusMark::addControl (juce::Component& control)
{
    controls.push_back (&control);
    // Heard before the control handles the key, so every key it uses counts too.
    control.addKeyListener (&keyPresses);
}

bool FocusMark::KeyPresses::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // Tab moves the focus, which moves the mark: marking the control it leaves would only cost
    // a repaint of that control.
    if (key.getKeyCode() == juce::KeyPress::tabKey)
        mark.keyboardInUse = true;
    else
        mark.setKeyboardInUse (true);

    // Only listening: the key goes on to the control, the editor and the host.
    return false;
}

void FocusMark::MousePresses::mouseDown (const juce::MouseEvent&)
{
    mark.setKeyboardInUse (false);
}

void FocusMark::setKeyboardInUse (bool inUse)
{
    if (keyboardInUse == inUse)
        return;

    keyboardInUse = inUse;
    update();
}

void FocusMark::update()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    const auto isControl = std::find (controls.begin(), controls.end(), focused) != controls.end();
    auto* control = keyboardInUse && isControl && focused->isShowing() ? focused : nullptr;
    const auto area = control != nullptr ? areaAround (*control) : juce::Rectangle<int>();

    if (control == marked && area == markedArea)
        return;

    repaint (markedArea);
    repaint (area);
    marked = control;
    markedArea = area;
}

juce::Path FocusMark::outlineAround (juce::Component& control)
{
    juce::Path outline;

    if (auto* slider = dynamic_cast<juce::Slider*> (&control); slider != nullptr && slider->isRotary())
    {
        // Just outside the knob's arc, which ends 2 units inside the dial's square.
        const auto dial = slider->getLookAndFeel().getSliderLayout (*slider).sliderBounds.toFloat()
                              + control.getPosition().toFloat();
        const auto radius = juce::jmin (dial.getWidth(), dial.getHeight()) * 0.5f + 0.5f;
        outline.addEllipse (juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (dial.getCentre()));
        return outline;
    }

    outline.addRoundedRectangle (control.getBounds().toFloat().expanded (frameGap), frameCorner);
    return outline;
}

juce::Rectangle<int> FocusMark::areaAround (juce::Component& control)
{
    // The glow's half width, and a unit for the edge's smoothing.
    return outlineAround (control).getBounds().expanded (glowWidth * 0.5f + 1.0f).getSmallestIntegerContainer();
}

void FocusMark::paint (juce::Graphics& g)
{
    // The layer covers the canvas, so every repaint of the editor reaches it: draw only where asked.
    if (marked == nullptr || ! g.getClipBounds().intersects (markedArea))
        return;

    const auto outline = outlineAround (*marked);
    g.setColour (markColour.withAlpha (glowAlpha));
    g.strokePath (outline, juce::PathStrokeType (glowWidth));
    g.setColour (markColour);
    g.strokePath (outline, juce::PathStrokeType (lineWidth));
}
