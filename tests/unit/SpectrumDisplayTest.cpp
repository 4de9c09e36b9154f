/*
 * Exercises the spectrum display's drawing helpers and the view that feeds it. The helpers at the
 * top build inputs: a ramp spectrum, a sine scope and constant arrays. Another helper paints the
 * display at its editor bounds onto black, and a third finds a column's brightest row. The tests
 * check the haunt curve's points against the blend formula and the smoothed path's elements. They
 * check that stroking the cut lines matches stroking the curve pixel for pixel, the painted rows
 * and faint curves, and that empty bounds paint nothing. The last test checks that SpectrumView
 * copies feeds only once spectra are ready and again on every tick.
 */
#include "editor/SpectrumDisplay.h"
#include "editor/SpectrumView.h"
#include "support/PixelProbe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
    // The display's place in the editor: (36, 155, 376, 50), drawn 2 units inside it.
    const juce::Rectangle<int> displayBounds { 36, 155, 376, 50 };
    // Derived from the bounds: left = 36 + 2, width = 376 - 2 * 2, midY = 155 + 50 / 2 and
    // halfHeight = 50 / 2 - 2. So a value of 1 reaches y = 157 and -1 reaches y = 203.
    constexpr double left = 38.0, width = 372.0, midY = 180.0, halfHeight = 23.0;

    // The background the strip shows where no curve or fill reaches; the pixel probes compare
    // against it.
    const juce::Colour stripColour { 0xff0d0818 };

    SpectrumDisplay::Curve rampCurve()
    {
        SpectrumDisplay::Curve curve {};

        // Rises linearly from 0 at index 0 to 1 at index 63, so each spectrum point has a distinct
        // height.
        for (size_t i = 0; i < curve.size(); ++i)
            curve[i] = (float) i / 63.0f;

        return curve;
    }

    SpectrumDisplay::Scope sineScope()
    {
        SpectrumDisplay::Scope scope {};

        // An amplitude of 0.8 keeps every sample inside the display's half height; at a step of
        // 0.1, one cycle spans about 63 samples.
        for (size_t i = 0; i < scope.size(); ++i)
            scope[i] = 0.8f * std::sin ((float) i * 0.1f);

        return scope;
    }

    template <typename Array>
    Array filled (float value)
    {
        Array values {};
        values.fill (value);
        return values;
    }

    /** The row of column x, within the strip, where the painted picture is brightest. */
    int brightestRow (const juce::Image& image, int x)
    {
        // Starts inside the strip, and only a strictly brighter pixel replaces the best, so on
        // ties the first such row scanned wins. Rows 150 to 209 reach past the display's 155 to
        // 205.
        auto best = 157;

        for (int y = 150; y < 210; ++y)
            if (image.getPixelAt (x, y).getBrightness() > image.getPixelAt (x, best).getBrightness())
                best = y;

        return best;
    }

    juce::Image paintDisplay (const SpectrumDisplay::Inputs& inputs)
    {
        // Large enough to hold the bounds (right edge 412, bottom 205); the opaque black fill
        // gives every blended colour a known backdrop.
        juce::Image image (juce::Image::ARGB, 640, 540, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        SpectrumDisplay::paint (g, displayBounds, inputs);
        return image;
    }
}

TEST (SpectrumDisplay, HauntCurveMorphsFromSpectrumAboveThroughWaveformToSpectrumBelow)
{
    const SpectrumDisplay::Geometry geometry (displayBounds);
    const auto output = rampCurve();
    const auto scope = sineScope();

    // Haunt 0 and 1 are the pure spectrum above and below the line, 0.5 the pure waveform, and
    // 0.25 a half-way blend.
    for (const auto haunt : { 0.0f, 0.25f, 0.5f, 1.0f })
    {
        SCOPED_TRACE ("haunt " + juce::String (haunt));
        SpectrumDisplay::Points points;
        const auto count = SpectrumDisplay::hauntCurvePoints (geometry, output, scope, haunt, points);

        // Example: haunt 0.25 gives morph 1 - |0.5 - 1| = 0.5 and gain 0.5. Haunt 1 gives morph 0
        // and gain -1, which mirrors the spectrum below the centre line.
        const auto morph = 1.0 - std::abs (2.0 * haunt - 1.0);
        const auto gain = 1.0 - 2.0 * haunt;
        // Any share of waveform needs one point per scope sample (256); a pure spectrum uses one
        // per curve point (64).
        const auto expectedCount = morph > 0.01 ? 256 : 64;
        ASSERT_EQ (count, expectedCount);

        for (int i = 0; i < count; ++i)
        {
            // i * 64 / count maps 256 points onto the 64 curve points four at a time, and 64
            // points one to one. Example for haunt 0.25, point 100: spectrum index 25 gives
            // ySpectrum = 180 - 23 * (25 / 63) * 0.5, scope index 100 gives yWave, and y lies half
            // way between them.
            const auto ySpectrum = midY - halfHeight * output[(size_t) (i * 64 / count)] * gain;
            const auto yWave = midY - halfHeight * scope[(size_t) (i * 256 / count)];
            const auto y = morph < 0.01 ? ySpectrum : morph > 0.99 ? yWave : ySpectrum + (yWave - ySpectrum) * morph;

            // Points spread evenly across the width: the first at x = 38 and the last at x = 410,
            // whatever the count.
            EXPECT_NEAR (points[(size_t) i].x, left + width * i / (count - 1), 1.0e-4) << "point " << i;
            EXPECT_NEAR (points[(size_t) i].y, y, 1.0e-4) << "point " << i;
        }
    }
}

TEST (SpectrumDisplay, SmoothedCurvePassesThroughTheEndsAndTheMidpoints)
{
    const juce::Point<float> points[] { { 0.0f, 0.0f }, { 10.0f, 10.0f }, { 20.0f, 0.0f }, { 30.0f, 10.0f } };
    // Expected shape: a move to the first point, then a quadratic through each inner point ending
    // at the midpoint to the next ((15, 5) and (25, 5) here), then a straight line to the last
    // point.
    const auto path = SpectrumDisplay::smoothedCurve (points, 4);

    juce::Path::Iterator element (path);
    std::vector<juce::String> elements;

    while (element.next())
    {
        // Any element type other than these three is recorded as "other", so the comparison fails
        // on it.
        if (element.elementType == juce::Path::Iterator::startNewSubPath)
            elements.push_back ("move " + juce::String (element.x1) + " " + juce::String (element.y1));
        else if (element.elementType == juce::Path::Iterator::quadraticTo)
            elements.push_back ("quad " + juce::String (element.x1) + " " + juce::String (element.y1) + " "
                                + juce::String (element.x2) + " " + juce::String (element.y2));
        else if (element.elementType == juce::Path::Iterator::lineTo)
            elements.push_back ("line " + juce::String (element.x1) + " " + juce::String (element.y1));
        else
            elements.push_back ("other");
    }

    EXPECT_EQ (elements, (std::vector<juce::String> { "move 0 0", "quad 10 10 15 5", "quad 20 0 25 5", "line 30 10" }));
}

TEST (SpectrumDisplay, StrokingTheCutLinesDrawsWhatStrokingTheCurveDraws)
{
    // The haunt curve's glows stroke its cut lines instead of the curve: every pixel must be the
    // framework's own stroke of the curve, for the glows' widths, at the editor's scales, for a
    // jagged waveform and a smooth spectrum.
    juce::Random random (7);
    std::vector<juce::Point<float>> wave, spectrum;

    // The fixed seed makes the jagged wave the same on every run; its heights scatter uniformly
    // within 23 of the centre line.
    for (int i = 0; i < 256; ++i)
        wave.push_back ({ 38.0f + 372.0f * (float) i / 255.0f, 180.0f + 23.0f * (random.nextFloat() * 2.0f - 1.0f) });

    for (int i = 0; i < 64; ++i)
        spectrum.push_back ({ 38.0f + 372.0f * (float) i / 63.0f, 180.0f - 20.0f * std::sin ((float) i * 0.2f) });

    for (const auto* points : { &wave, &spectrum })
    {
        const auto curve = SpectrumDisplay::smoothedCurve (points->data(), (int) points->size());

        for (const auto scale : { 0.5f, 1.0f, 1.5f, 2.0f, 3.0f })
        {
            for (const auto width : { 10.0f, 5.0f, 2.8f, 1.4f })
            {
                SCOPED_TRACE (juce::String (points->size()) + " points, scale " + juce::String (scale) + ", width " + juce::String (width));
                const juce::PathStrokeType stroke (width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
                juce::Image expected (juce::Image::ARGB, 1300, 500, true), actual (juce::Image::ARGB, 1300, 500, true);

                {
                    juce::Graphics g (expected);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.setColour (juce::Colour (0xb0ff1a6e));
                    g.strokePath (curve, stroke);
                }
                {
                    juce::Graphics g (actual);
                    g.addTransform (juce::AffineTransform::scale (scale));
                    g.setColour (juce::Colour (0xb0ff1a6e));
                    // The context's pixel scale, which reflects the added scale transform, goes to
                    // both linesOfStroke and createStrokedPath. So the cut lines and their outline
                    // are made for the resolution the pixels are drawn at, and the empty transform
                    // leaves the coordinates as they are.
                    const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
                    juce::Path outline;
                    stroke.createStrokedPath (outline, SpectrumDisplay::linesOfStroke (curve, pixelScale), {}, pixelScale);
                    g.fillPath (outline);
                }

                // Whole colours are compared, so a single pixel with different coverage or colour
                // counts.
                int differing = 0;

                for (int y = 0; y < expected.getHeight(); ++y)
                    for (int x = 0; x < expected.getWidth(); ++x)
                        differing += expected.getPixelAt (x, y) == actual.getPixelAt (x, y) ? 0 : 1;

                EXPECT_EQ (differing, 0);
            }
        }
    }
}

TEST (SpectrumDisplay, PaintedHauntCurveFollowsTheHauntValue)
{
    const auto silent = filled<SpectrumDisplay::Curve> (0.0f);
    const auto output = filled<SpectrumDisplay::Curve> (0.5f);
    const auto scope = filled<SpectrumDisplay::Scope> (0.5f);

    // Rows: spectrum above at 180 - 11.5, waveform at the same height, halfway between the
    // half-height spectrum (174.25) and the waveform, and the spectrum below at 180 + 11.5.
    const std::vector<std::pair<float, int>> cases { { 0.0f, 168 }, { 0.25f, 171 }, { 0.5f, 168 }, { 1.0f, 191 } };

    for (const auto& [haunt, row] : cases)
    {
        SCOPED_TRACE ("haunt " + juce::String (haunt));
        // The live and nimbre inputs are silent, so the brightest pixel in each column belongs to
        // the haunt curve. Example: haunt 0.25 blends 174.25 and 168.5 half way to 171.375, which
        // falls in row 171.
        const auto image = paintDisplay ({ silent, silent, output, scope, haunt, 1.0f, 0.4f });

        for (const auto x : { 100, 200, 300 })
            EXPECT_EQ (brightestRow (image, x), row) << "column " << x;
    }
}

TEST (SpectrumDisplay, LiveCurveStaysFaintlyVisibleWhenFullyDry)
{
    const auto curve = filled<SpectrumDisplay::Curve> (0.5f);
    const auto silent = filled<SpectrumDisplay::Curve> (0.0f);
    // A silent scope at haunt 0.5 puts the haunt curve at y = 180, clear of the rows probed below.
    const auto scope = filled<SpectrumDisplay::Scope> (0.0f);

    // Live and nimbre curves at half height; the haunt curve lies on the centre line.
    const auto image = paintDisplay ({ curve, curve, silent, scope, 0.5f, 0.0f, 0.0f });

    // The live stroke, 0.6 wide at alpha 0.15 around y = 168.5, covers 0.6 of row 168; no fill.
    const auto live = PixelProbe::over (PixelProbe::atAlpha (juce::Colour (0xff8a6bc8), 0.15 * 0.6), stripColour);
    EXPECT_TRUE (PixelProbe::at (image, 200, 168, live));
    EXPECT_TRUE (PixelProbe::at (image, 200, 166, stripColour, 0));

    // The nimbre curve below the line and its fill vanish.
    EXPECT_TRUE (PixelProbe::at (image, 200, 191, stripColour, 0));
    EXPECT_TRUE (PixelProbe::at (image, 200, 186, stripColour, 0));
}

TEST (SpectrumDisplay, DrawsNothingWithoutBounds)
{
    const auto curve = filled<SpectrumDisplay::Curve> (0.5f);
    const auto scope = filled<SpectrumDisplay::Scope> (0.5f);
    juce::Image image (juce::Image::ARGB, 64, 64, true);

    {
        juce::Graphics g (image);
        // One call has zero width and one zero height. The image is transparent and never filled,
        // so any drawing would leave a pixel with nonzero alpha.
        SpectrumDisplay::paint (g, { 0, 0, 0, 50 }, { curve, curve, curve, scope, 0.5f, 1.0f, 1.0f });
        SpectrumDisplay::paint (g, { 0, 0, 50, 0 }, { curve, curve, curve, scope, 0.5f, 1.0f, 1.0f });
    }

    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
}

TEST (SpectrumView, CopiesTheDisplaysOnlyOnceSpectraExistAndAfreshEveryTick)
{
    DisplayFeeds feeds;
    SpectrumView view;
    const auto& shown = view.getPicture();
    // Each tick is one refresh with the same fixed arguments.
    const auto tick = [&] (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            view.refresh (feeds, 0.3f, 1.0f, 0.0f);
    };

    // Three distinct shapes, so a spectrum copied into the wrong curve shows up in the checks.
    for (size_t p = 0; p < 64; ++p)
    {
        feeds.liveSpectrum[p] = 0.01f * (float) p;
        feeds.nimbreSpectrum[p] = 0.5f;
        feeds.outputSpectrum[p] = 1.0f - 0.01f * (float) p;
    }

    for (size_t k = 0; k < 256; ++k)
        feeds.scopeRing[k] = (float) k;

    // Write index 10 marks the oldest sample, so the copy should start at slot 10: shown[0] = 10,
    // shown[245] = 255, and shown[246] wraps to slot 0.
    feeds.scopeWriteIndex = 10;
    // Before spectraReady is set, these ticks must leave the picture at zero.
    tick (3);

    // Had anything been copied, the sum would be at least 0.5 from the nimbre curve, so zero shows
    // nothing was.
    for (size_t p = 0; p < 64; ++p)
        EXPECT_EQ (shown.live[p] + shown.nimbre[p] + shown.output[p], 0.0f);

    for (auto v : shown.scope)
        EXPECT_EQ (v, 0.0f);

    feeds.spectraReady = true;
    tick();

    for (size_t p = 0; p < 64; ++p)
    {
        EXPECT_EQ (shown.live[p], 0.01f * (float) p);
        EXPECT_EQ (shown.nimbre[p], 0.5f);
        EXPECT_EQ (shown.output[p], 1.0f - 0.01f * (float) p);
    }

    // Oldest first: the slot the next sample goes to.
    for (size_t k = 0; k < 256; ++k)
        EXPECT_EQ (shown.scope[k], (float) ((k + 10) % 256)) << k;

    // Every tick copies afresh.
    feeds.nimbreSpectrum[3] = 0.25f;
    // At write index 0 the oldest slot is 0, so the copy is the ring unrotated, which the two end
    // checks confirm.
    feeds.scopeWriteIndex = 0;
    tick();
    EXPECT_EQ (shown.nimbre[3], 0.25f);
    EXPECT_EQ (shown.scope[0], 0.0f);
    EXPECT_EQ (shown.scope[255], 255.0f);
}
