/*
 * Draws the lower panel and five icons that fade with their parameters and flash on value changes.
 * `layOut` sets each icon's square and caches a copy pre-scaled to its pixel size, so `paint`
 * draws it without resampling. `refresh` runs once a tick: it fades flashes, eases each icon's
 * opacity toward 1 or 0.3, and repaints only icons whose state moved. `flash` sets one icon to
 * full flash and repaints its square. Until `layOut` runs, the icon bounds are empty rectangles,
 * so repaints and draws of icons do nothing.
 */
#include "IconPanel.h"

#include "PanelPainting.h"

namespace
{
    // A full flash reaches 0 after 17 ticks: 1 − 16 × 0.06 = 0.04, and the next step clamps to 0.
    constexpr float flashDecay = 0.06f;
    // Each tick closes 15 % of the gap: from 0.3 toward 1, one tick gives 0.3 + 0.7 × 0.15 =
    // 0.405.
    constexpr float activitySmoothing = 0.15f;
    constexpr float inactiveOpacity = 0.3f;

    /** Below this an icon's flash is not drawn. */
    constexpr float unlitFlash = 0.001f;

    const juce::Rectangle<float> lowerPanel { 16.0f, 238.0f, 608.0f, 260.0f };
}

IconPanel::IconPanel (std::array<juce::Image, numIcons> iconSources)
    : sources (std::move (iconSources))
{
    setInterceptsMouseClicks (false, false);
}

void IconPanel::layOut (const std::array<juce::Rectangle<int>, numIcons>& bounds, float uiScale)
{
    iconBounds = bounds;

    for (size_t slot = 0; slot < numIcons; ++slot)
    {
        // Truncated pixel width, e.g. a 40-unit square at scale 1.5 gives 60 pixels.
        const auto pixels = (int) ((float) iconBounds[slot].getWidth() * uiScale);
        auto& image = images[slot];

        // Rescales only when the cached copy is not already that square size, so repeated layouts
        // at one scale keep it.
        if (pixels > 0 && sources[slot].isValid()
            && ! (image.isValid() && image.getWidth() == pixels && image.getHeight() == pixels))
            image = sources[slot].rescaled (pixels, pixels, juce::Graphics::highResamplingQuality);
    }

    repaint();
}

void IconPanel::flash (size_t slot)
{
    flashes[slot] = 1.0f;
    repaint (iconBounds[slot]);
}

void IconPanel::refresh (const std::array<bool, numIcons>& active)
{
    for (size_t k = 0; k < numIcons; ++k)
    {
        // Taken before the decay, so the tick that takes a flash to 0 still repaints to erase the
        // last lit frame.
        const auto wasFlashing = flashes[k] > unlitFlash;
        const auto before = activity[k];

        if (flashes[k] > 0.0f)
            flashes[k] = juce::jmax (flashes[k] - flashDecay, 0.0f);

        activity[k] += ((active[k] ? 1.0f : inactiveOpacity) - activity[k]) * activitySmoothing;

        // In float the easing step eventually rounds away, so a settled icon stops repainting.
        if (activity[k] != before || wasFlashing)
            repaint (iconBounds[k]);
    }
}

void IconPanel::paint (juce::Graphics& g)
{
    // Whole repaint skipped when the clip misses the panel and its 1-unit margin.
    if (! g.getClipBounds().toFloat().intersects (lowerPanel.expanded (1.0f)))
        return;

    paintPanel (g, lowerPanel);

    // The icons are pre-scaled to their pixel size, so each maps one pixel to one pixel here.
    for (size_t k = 0; k < numIcons; ++k)
    {
        const auto& image = images[k];
        const auto area = iconBounds[k].toFloat();

        if (! image.isValid() || area.getWidth() <= 0.0f)
            continue;

        g.setOpacity (activity[k]);
        g.drawImage (image, area, juce::RectanglePlacement::centred);

        if (flashes[k] > unlitFlash)
        {
            // The icon's own shape, filled with the flash colour.
            const auto alpha = activity[k] * juce::jmin (flashes[k], 1.0f) * 0.85f;
            g.setColour (juce::Colour (0xffd080ff).withAlpha (juce::jlimit (0.0f, 1.0f, alpha)));
            // With the last argument true, the image's alpha shape is filled with the current
            // colour; activity 1 and flash 0.5 give alpha 0.425.
            g.drawImage (image, area, juce::RectanglePlacement::centred, true);
        }
    }

    // Restores full opacity for whatever this context paints next.
    g.setOpacity (1.0f);
}
