#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

/**
    A knob or slider bound to a parameter, usable from the keyboard and by screen readers as well
    as with the mouse, which it handles exactly as `juce::Slider` does.

    Keys, while it has keyboard focus: the arrows move it one step of its parameter (Shift: a fine
    step, which differs only for a continuous parameter), Page Up / Page Down ten steps, Home and
    End to the ends of the range, Delete and Backspace back to the default (as a double click
    does). Each key that changes the value is one complete change gesture for the host; other keys
    pass on to the editor and the host.

    Its accessibility handler is a slider titled with the component's title, described with its
    description (the hover help), and valued by `valueText`, the value as the knob shows it, with
    units. The slider itself tells screen readers of every value change, from the mouse, the keys
    or the host's automation.
*/
class ParameterSlider final : public juce::Slider
{
public:
    ParameterSlider();
    ~ParameterSlider() override = default;

    /** The value as screen readers speak it ("0.50", "-6.0 dB", "1/16"); the slider's own text
        (the parameter's) when not set. */
    std::function<juce::String (juce::Slider&)> valueText;

    /** Called when the slider gains or loses keyboard focus. */
    std::function<void()> onFocusChange;

    /** The current value as screen readers speak it. */
    juce::String getAccessibleValueText();

    /** Moves the value to `newValue` (clamped and snapped to the range) as one complete change
        gesture; sends nothing when that is the current value. */
    void setValueAsGesture (double newValue);

    /** The value a key press would move to, or nothing for a key the slider does not use. */
    std::optional<double> valueForKey (const juce::KeyPress& key);

    bool keyPressed (const juce::KeyPress& key) override;
    void focusGained (FocusChangeType cause) override;
    void focusLost (FocusChangeType cause) override;

private:
    /** `steps` steps of the parameter from the current value, or fine steps. */
    double stepFromValue (int steps, bool fine);

    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterSlider)
};
