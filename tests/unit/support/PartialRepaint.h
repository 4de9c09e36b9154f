#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    Stands in for a window's repaint machinery around a top-level component that is on no screen:
    it collects the areas the component and its children ask to repaint (in the component's
    pixels), and paints only those areas over the picture left by the frames before, as a window
    does. Painting everything afresh gives the picture to compare with.

    It hooks into the component as its cached-image object, which a top-level component is told
    of every repaint request and never asked to paint through.
*/
class PartialRepaint
{
public:
    explicit PartialRepaint (juce::Component& c) : component (c)
    {
        component.setVisible (true);   // hidden components ask for no repaints
        component.setCachedComponentImage (new Recorder (pending, component));
        screen = paintAll();
        pending.clear();
    }

    ~PartialRepaint() { component.setCachedComponentImage (nullptr); }

    /** The areas asked for since the last frame. */
    const juce::RectangleList<int>& getPending() const noexcept { return pending; }

    /** How many pixels the pending areas cover. */
    juce::int64 pendingPixels() const
    {
        juce::RectangleList<int> merged (pending);
        merged.consolidate();
        juce::int64 pixels = 0;

        for (const auto& r : merged)
            pixels += (juce::int64) r.getWidth() * r.getHeight();

        return pixels;
    }

    /** Paints the pending areas over the previous frame, each cleared first, as a window does. */
    void paintFrame()
    {
        if (screen.getWidth() != component.getWidth() || screen.getHeight() != component.getHeight())
        {
            screen = paintAll();
        }
        else if (! pending.isEmpty())
        {
            for (const auto& r : pending)
                screen.clear (r);

            juce::Graphics g (screen);
            g.reduceClipRegion (pending);
            component.paintEntireComponent (g, true);
        }

        pending.clear();
    }

    /** What the window shows after the frames so far. */
    const juce::Image& getScreen() const noexcept { return screen; }

    /** The whole component painted afresh. */
    juce::Image paintAll() const
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        return image;
    }

private:
    struct Recorder final : juce::CachedComponentImage
    {
        Recorder (juce::RectangleList<int>& areas, juce::Component& c) : pendingAreas (areas), owner (c) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override { return invalidate (owner.getLocalBounds()); }
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            pendingAreas.add (area.getIntersection (owner.getLocalBounds()));
            return true;
        }
        void releaseResources() override {}

        juce::RectangleList<int>& pendingAreas;
        juce::Component& owner;
    };

    juce::Component& component;
    juce::RectangleList<int> pending;
    juce::Image screen;
};
