/*
 * Paints the spectrum strip from plain arrays. Each spectrum becomes a row of points spread evenly
 * across the strip, which is smoothed into quadratic segments, closed back to the centre line for
 * a gradient fill, and then stroked. The haunt curve gets its points from hauntCurvePoints, which
 * blends the output spectrum with the scope waveform by the haunt value. It is drawn after both
 * spectra, so it lies on top, and its four glow strokes share one set of flattened lines. Every
 * size and alpha is derived per call from the bounds' Geometry and the mix, so nothing is kept
 * between paints.
 */
#include "SpectrumDisplay.h"

#include <cmath>

namespace
{
    constexpr int curvePoints = EngineConstants::curvePoints;
    constexpr int scopePoints = EngineConstants::scopeSize;

    juce::Colour atAlpha (juce::Colour colour, float alpha) noexcept
    {
        // Clamping keeps derived alphas such as (0.33 * mix + 0.12) * level inside 0 to 1.
        return colour.withAlpha (juce::jlimit (0.0f, 1.0f, alpha));
    }

    juce::PathStrokeType roundStroke (float width)
    {
        return juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
    }
}

juce::Path SpectrumDisplay::linesOfStroke (const juce::Path& curve, float pixelScale)
{
    juce::Path lines;
    // The tolerance shrinks as the pixel scale grows, so at scale 2 the curve is cut twice as
    // finely.
    juce::PathFlatteningIterator segment (curve, {}, juce::Path::defaultToleranceForMeasurement / pixelScale);

    while (segment.next())
    {
        // subPathIndex 0 marks each sub-path's first segment, so every sub-path starts afresh and
        // sub-paths are never joined by a line.
        if (segment.subPathIndex == 0)
            lines.startNewSubPath (segment.x1, segment.y1);

        lines.lineTo (segment.x2, segment.y2);
    }

    return lines;
}

SpectrumDisplay::Geometry::Geometry (juce::Rectangle<int> bounds) noexcept
    : area (bounds.toFloat().reduced (2.0f)),
      midY (area.getY() + area.getHeight() / 2.0f),
      halfHeight (area.getHeight() / 2.0f)
{
}

juce::Path SpectrumDisplay::smoothedCurve (const juce::Point<float>* points, int count)
{
    juce::Path curve;

    // With one point, the path is a start and a line to that same point.
    if (count <= 0)
        return curve;

    curve.startNewSubPath (points[0]);

    // With four points p0 to p3, the path runs from p0 to the midpoint of p1 and p2 with control
    // p1, then to the midpoint of p2 and p3 with control p2, and finally in a straight line to p3.
    // With two points the loop is skipped.
    for (int j = 2; j < count; ++j)
    {
        const auto control = points[j - 1];
        curve.quadraticTo (control, (control + points[j]) * 0.5f);
    }

    curve.lineTo (points[count - 1]);
    return curve;
}

juce::Path SpectrumDisplay::closedToCentreLine (const juce::Path& curve, const juce::Point<float>* points,
                                                int count, float midY)
{
    auto fill = curve;

    if (count > 0)
    {
        // The path drops to the centre line under the last point, runs back to the first point's x
        // and closes, so the fill covers only the area between the curve and the line.
        fill.lineTo (points[count - 1].x, midY);
        fill.lineTo (points[0].x, midY);
        fill.closeSubPath();
    }

    return fill;
}

void SpectrumDisplay::drawSpectrumCurve (juce::Graphics& g, const Geometry& geometry, const Curve& values,
                                         juce::Colour colour, float strokeAlpha, float fillAlpha,
                                         float strokeWidth, bool downward)
{
    const auto& a = geometry.area;
    // With midY 50 and halfHeight 40, a value of 0.5 gives y 30 upward and 70 downward; a value of
    // 1 reaches the strip's edge.
    const auto sign = downward ? -1.0f : 1.0f;
    std::array<juce::Point<float>, curvePoints> points;

    for (int i = 0; i < curvePoints; ++i)
    {
        // t runs from 0 to 1, so the first point sits on the left edge and the last on the right.
        const auto t = (float) i / (float) (curvePoints - 1);
        points[(size_t) i] = { a.getX() + a.getWidth() * t, geometry.midY - sign * geometry.halfHeight * values[(size_t) i] };
    }

    const auto curve = smoothedCurve (points.data(), curvePoints);
    const auto fill = closedToCentreLine (curve, points.data(), curvePoints, geometry.midY);

    const auto centreX = a.getX() + a.getWidth() / 2.0f;
    // The fill is strongest at the centre line and transparent at the edge the curve grows
    // towards, with 55 percent of fillAlpha halfway.
    juce::ColourGradient gradient (atAlpha (colour, fillAlpha), centreX, geometry.midY,
                                   atAlpha (colour, 0.0f), centreX, downward ? a.getBottom() : a.getY(), false);
    gradient.addColour (0.5, atAlpha (colour, 0.55f * fillAlpha));
    g.setGradientFill (gradient);
    g.fillPath (fill);

    g.setColour (atAlpha (colour, strokeAlpha));
    g.strokePath (curve, roundStroke (strokeWidth));
}

int SpectrumDisplay::hauntCurvePoints (const Geometry& geometry, const Curve& output, const Scope& scope,
                                       float haunt, Points& points) noexcept
{
    // morph is 0 at haunt 0 and 1 and peaks at 1 at haunt 0.5. spectrumGain falls from 1 to -1,
    // which flips the spectrum below the line. For example, haunt 0.25 gives morph 0.5 and gain
    // 0.5.
    const auto morph = 1.0f - std::abs (2.0f * haunt - 1.0f);
    const auto spectrumGain = 1.0f - 2.0f * haunt;
    // When only the spectrum shows, one point per bin suffices; while morphing, there is one point
    // per scope sample.
    const auto count = morph > 0.01f ? scopePoints : curvePoints;
    const auto& a = geometry.area;
    const auto midY = geometry.midY;
    const auto halfH = geometry.halfHeight;

    for (int i = 0; i < count; ++i)
    {
        const auto x = a.getX() + a.getWidth() * (float) i / (float) (count - 1);
        float y;

        if (morph < 0.01f)
        {
            y = midY - halfH * output[(size_t) i] * spectrumGain;
        }
        else if (morph > 0.99f)
        {
            y = midY - halfH * scope[(size_t) i];
        }
        else
        {
            // Each spectrum point covers count / 64 neighbouring positions of the waveform.
            const auto spectrumIndex = juce::jmin (i * curvePoints / count, curvePoints - 1);
            const auto scopeIndex = juce::jmin (i * scopePoints / count, scopePoints - 1);
            const auto ySpectrum = midY - halfH * output[(size_t) spectrumIndex] * spectrumGain;
            const auto yScope = midY - halfH * scope[(size_t) scopeIndex];
            // At haunt 0.25, y lies halfway between the half-height spectrum and the waveform.
            y = ySpectrum + (yScope - ySpectrum) * morph;
        }

        points[(size_t) i] = { x, y };
    }

    // Callers use only the first count entries; the rest of points keep earlier contents.
    return count;
}

void SpectrumDisplay::paint (juce::Graphics& g, juce::Rectangle<int> bounds, const Inputs& in)
{
    if (bounds.getWidth() <= 0 || bounds.getHeight() <= 0)
        return;

    const Geometry geometry (bounds);
    const auto& a = geometry.area;
    const auto mix = in.mix;

    // Background, outline and centre line come first, so every curve lies over them.
    g.setColour (juce::Colour (0xff0d0818));
    g.fillRoundedRectangle (a, 4.0f);
    g.setColour (juce::Colour (0x0dffffff));
    g.drawRoundedRectangle (a, 4.0f, 0.5f);

    g.setColour (juce::Colour (0x0fffffff));
    g.drawHorizontalLine ((int) geometry.midY, a.getX(), a.getRight());

    // At mix 0, only the live stroke remains, at 0.15 alpha and 0.6 wide; at mix 1, the strokes
    // reach 0.55 and 0.45 alpha and 1.2 wide.
    drawSpectrumCurve (g, geometry, in.live, juce::Colour (0xff8a6bc8),
                       0.4f * mix + 0.15f, 0.18f * mix, 0.6f * mix + 0.6f, false);
    drawSpectrumCurve (g, geometry, in.nimbre, juce::Colour (0xffff4488),
                       0.45f * mix, 0.16f * mix, 0.6f * mix + 0.6f, true);

    // The haunt curve brightens with the output level and fades, never fully, with the mix.
    const auto level = juce::jlimit (0.35f, 1.0f, in.outputLevel * 2.5f + 0.35f);
    // An outputLevel of 0.26 already gives the full level of 1 (0.26 * 2.5 + 0.35).
    const auto weight = 0.95f * mix + 0.05f;
    const juce::Colour lavender { 0xffb070ff }, redPink { 0xffff1a6e };
    // The clamp stops out-of-range haunt values from extrapolating past lavender or red-pink.
    const auto hauntColour = lavender.interpolatedWith (redPink, juce::jlimit (0.0f, 1.0f, in.haunt));

    Points points;
    const auto count = hauntCurvePoints (geometry, in.output, in.scope, in.haunt, points);
    const auto curve = smoothedCurve (points.data(), count);
    const auto fill = closedToCentreLine (curve, points.data(), count, geometry.midY);

    juce::ColourGradient gradient (atAlpha (lavender, 0.45f * level * weight), a.getX(), a.getY(),
                                   atAlpha (redPink, 0.45f * level * weight), a.getRight(), a.getBottom(), false);
    gradient.addColour (0.5, atAlpha (hauntColour, 0.35f * level * weight));
    g.setGradientFill (gradient);
    g.fillPath (fill);

    // The four glows stroke one curve: cut into lines once, and each outline built into one path.
    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const auto lines = linesOfStroke (curve, pixelScale);
    juce::Path outline;

    // Each glow rebuilds outline from the shared lines at the same pixel scale, then fills it.
    const auto strokeGlow = [&] (juce::Colour colour, float width)
    {
        g.setColour (colour);
        roundStroke (width).createStrokedPath (outline, lines, {}, pixelScale);
        g.fillPath (outline);
    };

    // At mix 0.05 or less, this glow's alpha would be at most 0.0035, so it is skipped.
    if (mix > 0.05f)
        strokeGlow (atAlpha (hauntColour, 0.07f * mix * level), 10.0f);

    // The glows go from widest to narrowest, so each brighter, thinner stroke lands on top; at mix
    // 0 only the 2.8 and 1.4 strokes remain visible.
    strokeGlow (atAlpha (hauntColour, 0.18f * mix * level), 5.0f);
    strokeGlow (atAlpha (hauntColour, (0.33f * mix + 0.12f) * level), 2.8f);
    strokeGlow (atAlpha (juce::Colours::white.interpolatedWith (hauntColour, 0.55f), (0.75f * mix + 0.25f) * level), 1.4f);
}
