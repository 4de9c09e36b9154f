#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A top-level window for one component, by default on a stand-in for the platform's window:
    JUCE gives keyboard focus, routes keys and mouse presses, and creates accessibility handlers
    only for components inside a window, and the tests run without a display. The stand-in keeps
    the focus it is asked for and draws nothing; keys and mouse presses enter through the
    framework's own dispatch, as the platform's events would. With `onPlatformWindow` the window
    is a real one of the platform's (it needs a display).
*/
class HeadlessWindow final : public juce::Component
{
public:
    explicit HeadlessWindow (juce::Component& content, bool onPlatformWindow = false)
        : platformWindow (onPlatformWindow)
    {
        setBounds (content.getBounds());
        addAndMakeVisible (content);
        addToDesktop (0);
        setVisible (true);
    }

    ~HeadlessWindow() override
    {
        removeFromDesktop();
    }

    /** A key press as the platform delivers it: to the focused component, then its parents, and
        Tab moves the focus when no one used it. Returns whether anyone used the key. */
    bool press (const juce::KeyPress& key)
    {
        return getPeer()->handleKeyPress (key);
    }

    /** A click of the left button at a point of the window. */
    void click (juce::Point<float> position)
    {
        auto* peer = getPeer();
        const auto time = ++eventTime;
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, time);
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position,
                                juce::ModifierKeys(), 1.0f, 0.0f, time + 1);
        ++eventTime;
    }

private:
    class Peer final : public juce::ComponentPeer
    {
    public:
        Peer (juce::Component& c, int flags) : juce::ComponentPeer (c, flags) {}

        void* getNativeHandle() const override { return const_cast<Peer*> (this); }
        void setVisible (bool) override {}
        void setTitle (const juce::String&) override {}
        void setBounds (const juce::Rectangle<int>& newBounds, bool) override { bounds = newBounds; }
        juce::Rectangle<int> getBounds() const override { return bounds; }
        juce::Point<float> localToGlobal (juce::Point<float> p) override { return p + bounds.getPosition().toFloat(); }
        juce::Point<float> globalToLocal (juce::Point<float> p) override { return p - bounds.getPosition().toFloat(); }
        using juce::ComponentPeer::localToGlobal;
        using juce::ComponentPeer::globalToLocal;
        void setMinimised (bool) override {}
        bool isMinimised() const override { return false; }
        void setFullScreen (bool) override {}
        bool isFullScreen() const override { return false; }
        void setIcon (const juce::Image&) override {}
        bool contains (juce::Point<int> p, bool) const override { return bounds.withZeroOrigin().contains (p); }
        OptionalBorderSize getFrameSizeIfPresent() const override { return {}; }
        juce::BorderSize<int> getFrameSize() const override { return {}; }
        bool setAlwaysOnTop (bool) override { return true; }
        void toFront (bool) override {}
        void toBehind (juce::ComponentPeer*) override {}
        bool isFocused() const override { return true; }
        void grabFocus() override {}
        void textInputRequired (juce::Point<int>, juce::TextInputTarget&) override {}
        void repaint (const juce::Rectangle<int>&) override {}
        void performAnyPendingRepaintsNow() override {}
        void setAlpha (float) override {}
        juce::StringArray getAvailableRenderingEngines() override { return {}; }

    private:
        juce::Rectangle<int> bounds;
    };

    juce::ComponentPeer* createNewPeer (int styleFlags, void* nativeWindow) override
    {
        if (platformWindow)
            return juce::Component::createNewPeer (styleFlags, nativeWindow);

        return new Peer (*this, styleFlags);
    }

    const bool platformWindow;
    juce::int64 eventTime = 1000;
};
