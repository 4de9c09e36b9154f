/*
 * Gives `KeyboardButton` its key handling and its accessibility handler. Return or Space and a
 * screen reader's press action all call `onPress`; gaining and losing focus both call
 * `onFocusChange`. The handler reads `helpText`, `isOn` and `valueText` whenever it is queried,
 * but decides once, when it is created, whether a value interface exists. `announceValueChange`
 * sends a value-changed event through that handler.
 */
#include "KeyboardButton.h"

namespace
{
    class KeyboardButtonHandler final : public juce::AccessibilityHandler
    {
    public:
        // The action set and the interface set are fixed here, for the handler's whole life.
        KeyboardButtonHandler (KeyboardButton& b, juce::AccessibilityRole role)
            : juce::AccessibilityHandler (b, role, actionsOf (b, role), interfacesOf (b)),
              button (b)
        {
        }

        juce::String getDescription() const override
        {
            // Empty description when no `helpText` is set.
            return button.helpText != nullptr ? button.helpText() : juce::String();
        }

        juce::AccessibleState getCurrentState() const override
        {
            auto state = juce::AccessibilityHandler::getCurrentState();

            if (button.isOn == nullptr)
                return state;

            // Only a button with `isOn` set reports itself as checkable; it reports checked while
            // `isOn` returns true.
            state = state.withCheckable();
            return button.isOn() ? state.withChecked() : state;
        }

    private:
        class Value final : public juce::AccessibilityTextValueInterface
        {
        public:
            explicit Value (KeyboardButton& b) : button (b) {}

            // Changed by pressing, never by typing.
            bool isReadOnly() const override { return true; }
            juce::String getCurrentValueAsString() const override { return button.valueText(); }
            // Written values are ignored, matching `isReadOnly`.
            void setValueAsString (const juce::String&) override {}

        private:
            KeyboardButton& button;
        };

        static juce::AccessibilityActions actionsOf (KeyboardButton& b, juce::AccessibilityRole role)
        {
            // Captures the button by reference and reads `onPress` at press time, so a
            // later-assigned `onPress` still takes effect; with none set, the press does nothing.
            const auto press = [&b] { if (b.onPress != nullptr) b.onPress(); };
            juce::AccessibilityActions actions;
            actions.addAction (juce::AccessibilityActionType::press, press);

            // A toggle also gets the toggle action, which does the same press.
            if (role == juce::AccessibilityRole::toggleButton)
                actions.addAction (juce::AccessibilityActionType::toggle, press);

            return actions;
        }

        static Interfaces interfacesOf (KeyboardButton& b)
        {
            // Checked only at handler creation: a `valueText` assigned afterwards gives no value
            // interface.
            if (b.valueText == nullptr)
                return {};

            return Interfaces { std::make_unique<Value> (b) };
        }

        KeyboardButton& button;
    };
}

KeyboardButton::KeyboardButton (juce::AccessibilityRole r)
    : role (r)
{
    setWantsKeyboardFocus (true);
    // A click never takes the keyboard away from the host: only the keyboard brings focus here.
    setMouseClickGrabsKeyboardFocus (false);
}

void KeyboardButton::announceValueChange()
{
    // Without a handler, nothing is sent.
    if (auto* handler = getAccessibilityHandler())
        handler->notifyAccessibilityEvent (juce::AccessibilityEvent::valueChanged);
}

bool KeyboardButton::keyPressed (const juce::KeyPress& key)
{
    // `KeyPress` equality includes modifiers, so Shift+Space and the like return false and pass on
    // to other listeners.
    if (key != juce::KeyPress (juce::KeyPress::returnKey) && key != juce::KeyPress (juce::KeyPress::spaceKey))
        return false;

    if (onPress != nullptr)
        onPress();

    // The key is consumed even when `onPress` is unset.
    return true;
}

void KeyboardButton::focusGained (FocusChangeType)
{
    // Gain and loss share one callback, so the callee must query the focus state itself.
    if (onFocusChange != nullptr)
        onFocusChange();
}

void KeyboardButton::focusLost (FocusChangeType)
{
    if (onFocusChange != nullptr)
        onFocusChange();
}

std::unique_ptr<juce::AccessibilityHandler> KeyboardButton::createAccessibilityHandler()
{
    return std::make_unique<KeyboardButtonHandler> (*this, role);
}
