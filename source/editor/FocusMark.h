#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

/**
    The keyboard focus mark: a pink ring around the focused knob, a rounded frame around any other
    focused control. It shows only while the keyboard is in use: a key press turns it on, a mouse
    press anywhere in the editor turns it off, so the mouse-driven picture never carries it.

    The layer covers the editor's canvas and takes no mouse events. It listens to the keys of the
    editor and of every control it marks, and to the editor's mouse presses; it repaints only the
    areas of the old and the new mark, and only when the mark moves.
*/
class FocusMark final : public juce::Component
{
public:
    FocusMark();
    ~FocusMark() override;

    /** Watches the keys and mouse presses of `editor`, which holds every control to mark. */
    void watch (juce::Component& editor);

    /** A control the mark may go around; it is a child of the editor, with its bounds on the
        canvas. Its key presses count as keyboard use. */
    void addControl (juce::Component& control);

    /** Follows the keyboard focus: call when a control gains or loses it. */
    void update();

    /** The control the mark is around, or null. */
    const juce::Component* getMarkedControl() const noexcept { return marked; }

    /** Where the mark around `control` draws, on the canvas. */
    static juce::Rectangle<int> areaAround (juce::Component& control);

    void paint (juce::Graphics& g) override;

private:
    /** Turns the mark on at any key press in the editor. */
    struct KeyPresses final : juce::KeyListener
    {
        explicit KeyPresses (FocusMark& m) : mark (m) {}
        bool keyPressed (const juce::KeyPress&, juce::Component*) override;
        FocusMark& mark;
    };

    /** Turns the mark off at any mouse press in the editor. */
    struct MousePresses final : juce::MouseListener
    {
        explicit MousePresses (FocusMark& m) : mark (m) {}
        void mouseDown (const juce::MouseEvent&) override;
        FocusMark& mark;
    };

    void setKeyboardInUse (bool inUse);

    static juce::Path outlineAround (juce::Component& control);

    juce::Component* editor = nullptr;
    std::vector<juce::Component*> controls;
    KeyPresses keyPresses { *this };
    MousePresses mousePresses { *this };

    bool keyboardInUse = false;
    juce::Component* marked = nullptr;
    juce::Rectangle<int> markedArea;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FocusMark)
};
