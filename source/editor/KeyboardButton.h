#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/**
    A painted control that the keyboard and screen readers use as a button: Return or Space press
    it while it has keyboard focus, as does a screen reader's press. Its accessibility handler has
    the role given at construction (a button, a toggle, or a combo box for a choice it cycles),
    the component's title, `helpText` as its description and `valueText` as its value. A mouse
    click never gives it keyboard focus; what the mouse does is up to the class that derives.
*/
class KeyboardButton : public juce::Component
{
public:
    explicit KeyboardButton (juce::AccessibilityRole role);
    ~KeyboardButton() override = default;

    /** What a press does. */
    std::function<void()> onPress;

    /** The value screen readers speak ("Saw Down", "Sidechain"); none when not set. */
    std::function<juce::String()> valueText;

    /** The help the mouse shows over the control, as screen readers describe it. */
    std::function<juce::String()> helpText;

    /** For a toggle: whether it is on. */
    std::function<bool()> isOn;

    /** Called when the control gains or loses keyboard focus. */
    std::function<void()> onFocusChange;

    /** Tells screen readers that the value changed; call it whenever it does. */
    void announceValueChange();

    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    const juce::AccessibilityRole role;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardButton)
};
