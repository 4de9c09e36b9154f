#include "SpectrumView.h"

#include <algorithm>

namespace
{
    /** Half the widest stroke of a curve (the haunt curve's 10-unit glow), plus a unit for the
        edge smoothing. */
    constexpr float curveReach = 6.0f;

    /** The haunt curve brightens with the output level; at and below no level it stays at 0.35. */
    float levelFactor (float outputLevel) noexcept
    {
        return juce::jlimit (0.35f, 1.0f, outputLevel * 2.5f + 0.35f);
    }
}

SpectrumView::SpectrumView()
{
    setInterceptsMouseClicks (false, false);
    setTitle ("Spectrum");
    setDescription ("Live spectrum above the line, nimbre spectrum below, and the haunted output");
}

std::unique_ptr<juce::AccessibilityHandler> SpectrumView::createAccessibilityHandler()
{
    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::image);
}

void SpectrumView::setDisplayBounds (juce::Rectangle<int> bounds)
{
    displayBounds = bounds;
    shownCurves = curveArea (shown);
    repaint();
}

bool SpectrumView::samePicture (const Picture& a, const Picture& b) noexcept
{
    return a.live == b.live && a.nimbre == b.nimbre && a.output == b.output && a.scope == b.scope
           && a.haunt == b.haunt && a.mix == b.mix && levelFactor (a.outputLevel) == levelFactor (b.outputLevel);
}

juce::Rectangle<int> SpectrumView::stripArea() const noexcept
{
    // The strip lies 2 units inside the bounds; its outline reaches a quarter unit beyond it.
    return displayBounds.isEmpty() ? juce::Rectangle<int>() : displayBounds.reduced (1);
}

juce::Rectangle<int> SpectrumView::curveArea (const Picture& picture) const
{
    if (displayBounds.isEmpty())
        return {};

    const SpectrumDisplay::Geometry geometry (displayBounds);
    const auto& a = geometry.area;

    // The curves pass within the hull of their points and are filled to the centre line; the
    // spectra rise and hang from it, the haunt curve goes either way.
    auto top = geometry.midY, bottom = geometry.midY;

    const auto extend = [&] (float value)
    {
        top = juce::jmin (top, geometry.midY - geometry.halfHeight * value);
        bottom = juce::jmax (bottom, geometry.midY - geometry.halfHeight * value);
    };

    for (const auto v : picture.live)
        extend (v);

    for (const auto v : picture.nimbre)
        extend (-v);

    SpectrumDisplay::Points points;
    const auto count = SpectrumDisplay::hauntCurvePoints (geometry, picture.output, picture.scope, picture.haunt, points);

    for (int i = 0; i < count; ++i)
    {
        top = juce::jmin (top, points[(size_t) i].y);
        bottom = juce::jmax (bottom, points[(size_t) i].y);
    }

    return juce::Rectangle<float> (a.getX(), top, a.getWidth(), bottom - top)
        .expanded (curveReach)
        .getSmallestIntegerContainer();
}

void SpectrumView::refresh (DisplayFeeds& feeds, float haunt, float mix, float outputLevel)
{
    Picture next = shown;

    // The audio thread may update the curves while they are copied; a copy mixing two updates
    // is fine for display.
    if (feeds.spectraReady.load())
    {
        for (size_t p = 0; p < next.live.size(); ++p)
        {
            next.live[p] = feeds.liveSpectrum[p].load (std::memory_order_relaxed);
            next.nimbre[p] = feeds.nimbreSpectrum[p].load (std::memory_order_relaxed);
            next.output[p] = feeds.outputSpectrum[p].load (std::memory_order_relaxed);
        }

        const auto oldest = (size_t) feeds.scopeWriteIndex.load();

        for (size_t k = 0; k < next.scope.size(); ++k)
            next.scope[k] = feeds.scopeRing[(oldest + k) % next.scope.size()].load (std::memory_order_relaxed);
    }

    next.haunt = haunt;
    next.mix = mix;
    next.outputLevel = outputLevel;

    if (samePicture (next, shown))
        return;

    // Beyond the rows the curves cover, before and now, the strip stays as it was drawn.
    shown = next;
    const auto curves = curveArea (shown);
    repaint (curves.getUnion (shownCurves));
    shownCurves = curves;
}

juce::Rectangle<float> SpectrumView::getOpaqueArea() const noexcept
{
    if (displayBounds.isEmpty())
        return {};

    // The fill's corners have a radius of 4 units.
    return SpectrumDisplay::Geometry (displayBounds).area.reduced (4.0f);
}

void SpectrumView::paint (juce::Graphics& g)
{
    // The window's repaint region may hold other layers' areas too; clipped to its own area, the
    // curves' edge tables span only the strip and need no cutting to the region's other parts.
    if (! g.reduceClipRegion (stripArea().getUnion (shownCurves)))
        return;

    SpectrumDisplay::paint (g, displayBounds, { shown.live, shown.nimbre, shown.output, shown.scope,
                                                shown.haunt, shown.mix, shown.outputLevel });
}
