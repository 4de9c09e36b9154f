/*
 * Stateless painting helpers for the level meters and the sidechain lamp, all in logical units.
 * `meterPosition` maps a linear level onto a 72 dB span. The painters use that position for bar
 * lengths, and `barColour` uses it for the peak colour. `labelBounds` places a label wholly left
 * of its meter, so a label and its meter can each be repainted without the other. `lampPulse`
 * turns a phase into the lamp's two shades, and `paintSidechainLamp` uses them.
 */
#include "LevelMeters.h"

#include <cmath>

namespace
{
    // 0 dBFS lies 60 dB into the 72 dB span, at 0.833 of the width.
    constexpr float zeroDbPosition = 60.0f / 72.0f;
    constexpr int labelWidth = 28;
    // With a width of 28, the label ends 2 units before the meter.
    constexpr int labelGap = 30;   // from the label's left edge to the meter

    const juce::Colour meterBackground { 0xff0d0818 };
    const juce::Colour panelColour { 0xff1a0f2e };

    void drawLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> meter, juce::Colour colour)
    {
        g.setColour (colour);
        g.setFont (juce::Font (10.0f, juce::Font::plain));
        g.drawText (text, LevelMeters::labelBounds (meter), juce::Justification::centredRight, true);
    }
}

float LevelMeters::meterPosition (float level) noexcept
{
    // Negated test, so NaN also maps to 0, as does anything under 0.001.
    if (! (level >= 0.001f))
        return 0.0f;

    // Level 0.5 is −6.02 dB and gives 53.98 / 72 = 0.75; level 4 (+12 dB) gives 1, and louder
    // levels clamp there.
    return juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (level) + 60.0f) / 72.0f);
}

juce::Colour LevelMeters::barColour (float p) noexcept
{
    const juce::Colour grey { 0xff2a2a2a }, plum { 0xff4a2050 }, pink { 0xffff0066 }, red { 0xffff2020 };

    // Three bands: 0.2 is halfway from grey to plum; 0.9 is (0.9 − 0.83) / 0.17 = 0.41 of the way
    // from pink to red, so red begins near the 0 dBFS position.
    const auto blend = p < 0.4f ? grey.interpolatedWith (plum, p / 0.4f)
                     : p < 0.83f ? plum.interpolatedWith (pink, (p - 0.4f) / 0.43f)
                                 : pink.interpolatedWith (red, (p - 0.83f) / 0.17f);

    return blend.withAlpha ((juce::uint8) 0xd9);
}

juce::Rectangle<int> LevelMeters::labelBounds (juce::Rectangle<int> meter) noexcept
{
    return { meter.getX() - labelGap, meter.getY(), labelWidth, meter.getHeight() };
}

void LevelMeters::paintMeterLabel (juce::Graphics& g, juce::Rectangle<int> meter, const juce::String& label)
{
    drawLabel (g, label, meter, juce::Colour (0x80ffffff));
}

void LevelMeters::paintMeter (juce::Graphics& g, juce::Rectangle<int> bounds, float levelL, float levelR,
                              float peakL, float peakR, float clipFade, const juce::Slider& gainSlider)
{
    const auto meter = bounds.toFloat();
    const auto x = meter.getX(), y = meter.getY(), w = meter.getWidth(), h = meter.getHeight();
    const auto midY = y + h / 2.0f;

    g.setColour (meterBackground);
    g.fillRoundedRectangle (meter, 2.0f);

    // Bar lengths follow the current levels, while their colours follow the peak holds.
    const auto left = meterPosition (levelL);
    const auto right = meterPosition (levelR);

    if (left > 0.0f)
    {
        g.setColour (barColour (meterPosition (peakL)));
        // The left bar sits just above the middle line and the right bar just below it, each 2
        // units tall.
        g.fillRect (juce::Rectangle<float> (x, midY - 2.0f, left * w, 2.0f));
    }

    if (right > 0.0f)
    {
        g.setColour (barColour (meterPosition (peakR)));
        g.fillRect (juce::Rectangle<float> (x, midY, right * w, 2.0f));
    }

    const auto x0 = x + w * zeroDbPosition;
    g.setColour (juce::Colour (0x26ffffff));
    g.drawVerticalLine ((int) x0, midY - 2.0f, midY + 2.0f);

    // The gain range runs from the meter's left end to the 0 dBFS tick.
    const auto minimum = gainSlider.getMinimum();
    const auto range = gainSlider.getMaximum() - minimum;
    // The slider's position within its range; a zero range gives 0 instead of dividing by zero. A
    // −24 to +24 slider at 0 gives t = 0.5, so the marker sits at 0.417 of the width.
    const auto t = range > 0.0 ? (float) ((gainSlider.getValue() - minimum) / range) : 0.0f;
    const auto mx = x + t * zeroDbPosition * w;

    g.setColour (juce::Colour (0xe6ffffff));
    g.fillRect (juce::Rectangle<float> (mx - 0.5f, y, 1.0f, h));

    juce::Path diamond;
    // Two triangles form a 4-unit diamond centred on the marker.
    diamond.addTriangle (mx, midY - 2.0f, mx + 2.0f, midY, mx - 2.0f, midY);
    diamond.addTriangle (mx - 2.0f, midY, mx + 2.0f, midY, mx, midY + 2.0f);
    g.fillPath (diamond);

    if (clipFade > 0.001f)
    {
        g.setColour (juce::Colour (0xffff1133).withAlpha (juce::jmin (clipFade, 1.0f)));
        // The clip lamp fills the part right of the 0 dBFS tick, inset 4 units on each side.
        g.fillRoundedRectangle (juce::Rectangle<float> (x0 + 4.0f, y + 4.0f, x + w - x0 - 8.0f, h - 8.0f), 2.0f);
    }

    g.setColour (juce::Colour (0x14ffffff));
    g.drawRoundedRectangle (meter, 2.0f, 0.5f);
}

void LevelMeters::paintSidechainVeil (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    const auto meter = bounds.toFloat();

    g.setColour (juce::Colour (0xcc0d0818));
    // Near-opaque background colour over the meter already painted, so it shows only faintly.
    g.fillRoundedRectangle (meter, 2.0f);
    g.setColour (juce::Colour (0x0affffff));
    g.drawRoundedRectangle (meter, 2.0f, 0.5f);
}

void LevelMeters::paintSidechainDimmedLabel (juce::Graphics& g, juce::Rectangle<int> meter)
{
    g.setColour (panelColour);
    // Covers the bright label already drawn before writing the dim "SC".
    g.fillRect (labelBounds (meter).toFloat());

    drawLabel (g, "SC", meter, juce::Colour (0x38ffffff));
}

void LevelMeters::paintSidechainLamp (juce::Graphics& g, juce::Rectangle<int> lamp, bool selected, float phase)
{
    const auto r = lamp.toFloat();
    const auto grown = [&r] (float by)
    {
        // Grows `r` by `by` on every side; the size never goes below 0.
        return juce::Rectangle<float> (r.getX() - by, r.getY() - by,
                                       juce::jmax (0.0f, r.getWidth() + 2.0f * by),
                                       juce::jmax (0.0f, r.getHeight() + 2.0f * by));
    };

    if (selected)
    {
        g.setColour (juce::Colour (0x55ff0066));
        g.fillEllipse (grown (2.5f));
        g.setColour (juce::Colour (0xffff0066));
        g.fillEllipse (r);
        g.setColour (juce::Colour (0x80ffffff));
        g.drawEllipse (r, 1.0f);
        // A selected lamp ignores `phase`.
        return;
    }

    const auto pulse = lampPulse (phase);
    g.setColour (pulse.glow);
    g.fillEllipse (grown (3.5f));
    g.setColour (juce::Colour (0xff1a0f28));
    g.fillEllipse (r);
    g.setColour (pulse.rim);
    g.drawEllipse (r, 1.0f);
}

LevelMeters::LampPulse LevelMeters::lampPulse (float phase) noexcept
{
    // q runs from 0 to 1, so the glow's alpha spans 0.1 to 0.32 and the rim's 0.18 to 0.43; phase
    // 0 gives 0.21 and 0.305.
    const auto q = 0.5f + 0.5f * std::sin (phase);
    const juce::Colour orange { 0xffff3300 };
    return { orange.withAlpha (0.1f + 0.22f * q), orange.withAlpha (0.18f + 0.25f * q) };
}
