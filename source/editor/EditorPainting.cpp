#include "PluginEditor.h"

#include "PanelPainting.h"
#include "ParameterValues.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

#include <array>
#include <cmath>

namespace
{
    constexpr float canvasWidth = 640.0f;
    constexpr float canvasHeight = 540.0f;
    constexpr float pi = juce::MathConstants<float>::pi;

    const juce::Colour accentPink { 0xffff0066 };
    const juce::Colour trailColour { 0xffff3d7f };

    /**
        The vertical backdrop gradient, top to bottom, in real pixels. Its two ends differ by a
        few levels per channel, so it is a handful of bands of one colour each: filled as solid
        bands it looks the same as a gradient fill, at a fraction of the cost of blending every
        pixel of the window.
    */
    void paintBackdrop (juce::Graphics& g, int width, int height)
    {
        const juce::Colour top { 0xff150a24 }, bottom { 0xff0d0818 };
        const auto colourOfRow = [&] (int y) { return top.interpolatedWith (bottom, ((float) y + 0.5f) / (float) height); };

        for (int start = 0; start < height;)
        {
            const auto colour = colourOfRow (start);
            auto end = start + 1;

            while (end < height && colourOfRow (end) == colour)
                ++end;

            g.setColour (colour);
            g.fillRect (0, start, width, end - start);
            start = end;
        }
    }

    void paintLogo (juce::Graphics& g, const juce::Image& logoImage, juce::Rectangle<int> logoBounds)
    {
        if (! logoImage.isValid() || logoBounds.getWidth() <= 0)
            return;

        const auto area = logoBounds.toFloat();
        const auto centre = area.getCentre();
        // The width at which the whole image fits the area's height; it may overhang the area.
        const auto drawnWidth = area.getHeight() * ((float) logoImage.getWidth() / (float) logoImage.getHeight());
        const auto left = centre.x - drawnWidth / 2.0f;

        g.setGradientFill (juce::ColourGradient (juce::Colour (0x301a0f2e), centre.x, centre.y,
                                                 juce::Colour (0x001a0f2e), centre.x + 0.55f * drawnWidth, centre.y, true));
        g.fillRect (juce::Rectangle<float> (left - 6.0f, area.getY() - 4.0f, drawnWidth + 12.0f, area.getHeight() + 8.0f));

        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (logoImage, (int) left, (int) area.getY(), (int) drawnWidth, (int) area.getHeight(),
                     0, 0, logoImage.getWidth(), logoImage.getHeight());
        g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);
    }

    juce::PathStrokeType roundStroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }
}

void HollowmereEditor::paint (juce::Graphics& g)
{
    // Rendered at the context's own pixel density, so a high-resolution display gets a sharp copy.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto width = juce::roundToInt ((float) getWidth() * pixelScale);
    const auto height = juce::roundToInt ((float) getHeight() * pixelScale);

    if (width <= 0 || height <= 0)
        return;

    if (background.getWidth() != width || background.getHeight() != height)
    {
        background = juce::Image (juce::Image::ARGB, width, height, true);
        juce::Graphics rendered (background);
        rendered.addTransform (juce::AffineTransform::scale (pixelScale));
        paintBackground (rendered);
    }

    // The spectrum display fills most of its strip with an opaque colour; copying the background
    // there would be wasted. Only whole pixels inside that fill are left out.
    const auto opaque = spectrumView.getOpaqueArea().transformedBy (spectrumView.getTransform());
    g.excludeClipRegion (juce::Rectangle<int>::leftTopRightBottom ((int) std::ceil (opaque.getX()),
                                                                   (int) std::ceil (opaque.getY()),
                                                                   (int) std::floor (opaque.getRight()),
                                                                   (int) std::floor (opaque.getBottom())));

    if (pixelScale == 1.0f)
    {
        // Drawn whole, the image would be rasterised as a window-sized shape and then cut down to
        // the repaint region; its part under the region's bounds is all that can show.
        const auto region = g.getClipBounds().getIntersection (background.getBounds());
        g.drawImageAt (background.getClippedImage (region), region.getX(), region.getY());
    }
    else
        g.drawImageTransformed (background, juce::AffineTransform::scale (1.0f / pixelScale));
}

void HollowmereEditor::paintBackground (juce::Graphics& g) const
{
    paintBackdrop (g, getWidth(), getHeight());

    {
        // Everything up to the grip is drawn on the 640 x 540 canvas.
        const juce::Graphics::ScopedSaveState onCanvas (g);
        g.addTransform (juce::AffineTransform::scale (uiScale));

        // The title glow is fully transparent beyond its radius of 100, so filling the canvas
        // only changes the square around its centre; filling just that square is far cheaper.
        const juce::Rectangle<float> canvas (0.0f, 0.0f, canvasWidth, canvasHeight);
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x20ff0066), 80.0f, 65.0f,
                                                 juce::Colour (0x00000000), 180.0f, 65.0f, true));
        g.fillRect (canvas.getIntersection ({ 80.0f - 100.0f, 65.0f - 100.0f, 200.0f, 200.0f }));

        g.setColour (accentPink);
        g.setFont (juce::Font (28.0f, juce::Font::bold));
        g.drawText ("Hollowmere", juce::Rectangle<int> (0, 25, 620, 32), juce::Justification::centredRight, true);

        g.setColour (juce::Colour (0x59ffffff));
        g.setFont (juce::Font (11.0f, juce::Font::plain));
        g.drawText ("spectral freeze & haunt", juce::Rectangle<int> (0, 70, 620, 16), juce::Justification::centredRight, true);

        paintLogo (g, logoImage, layout.logo);
        paintPanel (g, { 16.0f, 140.0f, 608.0f, 80.0f });
    }

    // The grip keeps its size in real pixels at every scale.
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    g.setColour (juce::Colour (0x33ffffff));
    g.drawLine (w - 14.0f, h - 4.0f, w - 4.0f, h - 14.0f, 1.0f);
    g.drawLine (w - 10.0f, h - 4.0f, w - 4.0f, h - 10.0f, 1.0f);
    g.drawLine (w - 6.0f, h - 4.0f, w - 4.0f, h - 6.0f, 1.0f);
}

namespace
{
    struct FreezeDial
    {
        float cx, cy, radius;
    };

    /** The Freeze knob's arc, in real pixels: the dial sits above the knob's 20-unit text box. */
    FreezeDial freezeDial (juce::Rectangle<int> knobBounds, float s)
    {
        const auto knob = knobBounds.toFloat();
        return { (knob.getX() + knob.getWidth() / 2.0f) * s, (knob.getY() + (knob.getHeight() - 20.0f) / 2.0f) * s,
                 (juce::jmin (knob.getWidth(), knob.getHeight() - 20.0f) / 2.0f - 2.0f) * s - 2.75f * s };
    }

    bool wobbleTrailShown (float freeze, bool freeMode, float freeRateMs, float release)
    {
        const auto wobbleRunning = freeMode ? freeRateMs >= 1.0f : (int) (release + 0.5f) > 0;
        return freeze > 0.01f && wobbleRunning;
    }
}

HollowmereEditor::TrailPicture HollowmereEditor::trailPicture() const
{
    const auto value = [this] (const char* id) { return ParameterValues::realValue (processorRef, id); };
    TrailPicture picture;
    picture.freeze = value (ParameterIDs::seance);
    picture.shown = wobbleTrailShown (picture.freeze, value (ParameterIDs::wobbleMode) > 0.5f,
                                      value (ParameterIDs::wobbleFreeMs), value (ParameterIDs::release));
    picture.oldestFirst = getWobbleTrail();
    return picture;
}

juce::Rectangle<int> HollowmereEditor::trailArea (const TrailPicture& picture) const
{
    if (! picture.shown)
        return {};

    // The trail and the needle lie on the arc between the smallest and the largest angle drawn.
    const auto base = picture.freeze * 1.5f * pi - 0.75f * pi;
    const auto angleOf = [base] (float v) { return juce::jlimit (-0.75f * pi, 0.75f * pi, base + v * 1.5f * pi); };
    auto first = angleOf (picture.oldestFirst.front()), last = first;

    for (const auto v : picture.oldestFirst)
    {
        first = juce::jmin (first, angleOf (v));
        last = juce::jmax (last, angleOf (v));
    }

    const auto dial = freezeDial (seanceKnob.getBounds(), uiScale);
    const auto pointAt = [&dial] (float angle)
    {
        return juce::Point<float> (dial.cx + dial.radius * std::sin (angle), dial.cy - dial.radius * std::cos (angle));
    };

    std::array<juce::Point<float>, 64> points;
    const auto count = points.size();

    for (size_t i = 0; i < count; ++i)
        points[i] = pointAt (first + (last - first) * (float) i / (float) (count - 1));

    // The needle reaches 3.85 units either side of the arc and is 2.5 units wide, wider than
    // any trail segment; a pixel more for the smoothed edges, and for the chords between the
    // sampled angles.
    return juce::Rectangle<float>::findAreaContainingPoints (points.data(), (int) count)
        .expanded (5.1f * uiScale + 2.0f)
        .getSmallestIntegerContainer();
}

void HollowmereEditor::paintOverChildren (juce::Graphics& g)
{
    const auto value = [this] (const char* id) { return ParameterValues::realValue (processorRef, id); };

    const auto freeze = value (ParameterIDs::seance);

    if (! wobbleTrailShown (freeze, value (ParameterIDs::wobbleMode) > 0.5f, value (ParameterIDs::wobbleFreeMs),
                            value (ParameterIDs::release)))
        return;

    const auto s = uiScale;
    const auto dial = freezeDial (seanceKnob.getBounds(), s);
    const auto cx = dial.cx, cy = dial.cy, radius = dial.radius;

    // The trail's own 270-degree scale around the freeze position, clockwise from twelve o'clock.
    const auto base = freeze * 1.5f * pi - 0.75f * pi;
    const auto angleOf = [base] (float v) { return juce::jlimit (-0.75f * pi, 0.75f * pi, base + v * 1.5f * pi); };
    const auto at = [&] (size_t k) { return wobbleTrail[(size_t) (wobbleTrailPos + (int) k) % wobbleTrail.size()]; };

    const auto segments = wobbleTrail.size() - 1;

    for (size_t k = 0; k < segments; ++k)
    {
        const auto a = angleOf (at (k));
        const auto b = angleOf (at (k + 1));

        if (std::abs (a - b) < 0.002f)
            continue;

        // Older segments are thinner and fainter.
        const auto f = (float) (k + 1) / (float) segments;
        juce::Path arc;
        arc.addCentredArc (cx, cy, radius, radius, 0.0f, juce::jmin (a, b), juce::jmax (a, b), true);
        g.setColour (trailColour.withAlpha (0.7f * f * f));
        g.strokePath (arc, roundStroke ((2.0f * f + 1.5f) * s));
    }

    const auto theta = angleOf (at (segments));
    const auto pointAt = [&] (float distance)
    {
        return juce::Point<float> (cx + distance * std::sin (theta), cy - distance * std::cos (theta));
    };

    g.setColour (juce::Colour (0xf2ff3d7f));
    g.drawLine ({ pointAt (radius - 3.85f * s), pointAt (radius + 3.85f * s) }, 2.5f * s);
}
