#include "ParameterSlider.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace
{
    // A continuous parameter has no step of its own: one step is this share of the knob's
    // travel, a fine step a tenth of it.
    constexpr double continuousStep = 0.01;
    constexpr double fineContinuousStep = 0.001;
    constexpr int pageSteps = 10;

    class ParameterSliderHandler final : public juce::AccessibilityHandler
    {
    public:
        explicit ParameterSliderHandler (ParameterSlider& s)
            : juce::AccessibilityHandler (s, juce::AccessibilityRole::slider, {},
                                          Interfaces { std::make_unique<Value> (s) })
        {
        }

    private:
        class Value final : public juce::AccessibilityValueInterface
        {
        public:
            explicit Value (ParameterSlider& s) : slider (s) {}

            bool isReadOnly() const override { return false; }
            double getCurrentValue() const override { return slider.getValue(); }
            void setValue (double newValue) override { slider.setValueAsGesture (newValue); }
            juce::String getCurrentValueAsString() const override { return slider.getAccessibleValueText(); }

            void setValueAsString (const juce::String& newValue) override
            {
                // The parameter reads the number at the front, so "-6 dB" and "-6" both work.
                slider.setValueAsGesture (slider.getValueFromText (newValue));
            }

            AccessibleValueRange getRange() const override
            {
                const auto interval = slider.getInterval();
                const auto span = slider.getMaximum() - slider.getMinimum();
                return { { slider.getMinimum(), slider.getMaximum() }, interval > 0.0 ? interval : span * continuousStep };
            }

        private:
            ParameterSlider& slider;
        };
    };
}

ParameterSlider::ParameterSlider()
{
    setWantsKeyboardFocus (true);
    // A click never takes the keyboard away from the host: only the keyboard brings focus here.
    setMouseClickGrabsKeyboardFocus (false);
    // Tab visits the slider itself, not the value box inside it.
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
}

juce::String ParameterSlider::getAccessibleValueText()
{
    return valueText != nullptr ? valueText (*this) : getTextFromValue (getValue());
}

void ParameterSlider::setValueAsGesture (double newValue)
{
    const auto interval = getInterval();
    auto target = juce::jlimit (getMinimum(), getMaximum(), newValue);

    if (interval > 0.0)
        target = juce::jmin (getMaximum(), getMinimum() + interval * std::round ((target - getMinimum()) / interval));

    // Within half a step is the same value: the parameter would snap it back there.
    if (std::abs (target - getValue()) < (interval > 0.0 ? interval * 0.5 : 1.0e-9))
        return;

    // Begins and ends the attachment's change gesture around the change.
    const ScopedDragNotification gesture (*this);
    setValue (target, juce::sendNotificationSync);
}

double ParameterSlider::stepFromValue (int steps, bool fine)
{
    const auto interval = getInterval();

    if (interval > 0.0)
        return getValue() + steps * interval;

    const auto proportion = valueToProportionOfLength (getValue()) + steps * (fine ? fineContinuousStep : continuousStep);
    return proportionOfLengthToValue (juce::jlimit (0.0, 1.0, proportion));
}

std::optional<double> ParameterSlider::valueForKey (const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();

    // Shortcuts with Ctrl, Cmd or Alt belong to the host.
    if (modifiers.isCommandDown() || modifiers.isCtrlDown() || modifiers.isAltDown())
        return std::nullopt;

    const auto fine = modifiers.isShiftDown();

    // The key codes are not constants on every platform, so no switch.
    const auto code = key.getKeyCode();
    const auto is = [code] (std::initializer_list<int> codes) { return std::find (codes.begin(), codes.end(), code) != codes.end(); };

    if (is ({ juce::KeyPress::upKey, juce::KeyPress::rightKey }))       return stepFromValue (1, fine);
    if (is ({ juce::KeyPress::downKey, juce::KeyPress::leftKey }))      return stepFromValue (-1, fine);
    if (is ({ juce::KeyPress::pageUpKey }))                             return stepFromValue (pageSteps, false);
    if (is ({ juce::KeyPress::pageDownKey }))                           return stepFromValue (-pageSteps, false);
    if (is ({ juce::KeyPress::homeKey }))                               return getMinimum();
    if (is ({ juce::KeyPress::endKey }))                                return getMaximum();
    if (is ({ juce::KeyPress::deleteKey, juce::KeyPress::backspaceKey })) return getDoubleClickReturnValue();

    return std::nullopt;
}

bool ParameterSlider::keyPressed (const juce::KeyPress& key)
{
    const auto target = valueForKey (key);

    if (! target.has_value())
        return false;

    setValueAsGesture (*target);
    return true;
}

void ParameterSlider::focusGained (FocusChangeType)
{
    if (onFocusChange != nullptr)
        onFocusChange();
}

void ParameterSlider::focusLost (FocusChangeType)
{
    if (onFocusChange != nullptr)
        onFocusChange();
}

std::unique_ptr<juce::AccessibilityHandler> ParameterSlider::createAccessibilityHandler()
{
    return std::make_unique<ParameterSliderHandler> (*this);
}
