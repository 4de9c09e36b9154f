#include "MeterStrip.h"

#include "LevelMeters.h"

#include <cmath>

namespace
{
    // Per tick (33 ms) rates of the ballistics and the lamps.
    constexpr float levelFall = 0.85f;
    constexpr float peakFall = 0.9f;
    constexpr float clipFadeStep = 0.015f;
    constexpr float clipFadeFloor = 0.25f;
    constexpr float lampPulseStep = 0.14f;
    constexpr float twoPi = 6.2831855f;

    /** Below this brightness a clip lamp is not drawn. */
    constexpr float unlitClipFade = 0.001f;

    /** The lamp's picture while the sidechain is selected: it does not pulse. */
    constexpr juce::uint64 steadyLamp = ~(juce::uint64) 0;
}

MeterStrip::MeterStrip (const juce::Slider& inputGain, const juce::Slider& sidechainGain, const juce::Slider& outputGain)
    : gainSliders { &inputGain, &sidechainGain, &outputGain }
{
    setInterceptsMouseClicks (false, false);
    setTitle ("Level meters");
    setDescription ("Input, sidechain and output levels; the value is the output's");
}

juce::String MeterStrip::outputLevelText() const
{
    const auto level = outputLevel();

    if (LevelMeters::meterPosition (level) <= 0.0f)
        return "below -60 dBFS";

    return juce::String (20.0f * std::log10 (level), 1) + " dBFS";
}

std::unique_ptr<juce::AccessibilityHandler> MeterStrip::createAccessibilityHandler()
{
    // Read when asked, never announced: the level changes on every tick.
    struct OutputLevel final : juce::AccessibilityTextValueInterface
    {
        explicit OutputLevel (const MeterStrip& m) : meters (m) {}
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return meters.outputLevelText(); }
        void setValueAsString (const juce::String&) override {}
        const MeterStrip& meters;
    };

    return std::make_unique<juce::AccessibilityHandler> (*this, juce::AccessibilityRole::image, juce::AccessibilityActions(),
                                                         juce::AccessibilityHandler::Interfaces { std::make_unique<OutputLevel> (*this) });
}

void MeterStrip::setLayout (const std::array<juce::Rectangle<int>, numMeters>& meters, juce::Rectangle<int> lamp)
{
    meterBounds = meters;
    lampBounds = lamp;
    repaint();
}

bool MeterStrip::RowPicture::operator== (const RowPicture& other) const noexcept
{
    return leftWidth == other.leftWidth && rightWidth == other.rightWidth && leftColour == other.leftColour
           && rightColour == other.rightColour && gain == other.gain && clipFade == other.clipFade
           && dimmed == other.dimmed;
}

MeterStrip::RowPicture MeterStrip::pictureOfRow (size_t meter) const noexcept
{
    const auto left = LevelMeters::meterPosition (levels[2 * meter]);
    const auto right = LevelMeters::meterPosition (levels[2 * meter + 1]);
    const auto colourOf = [this] (float width, size_t channel)
    {
        return width > 0.0f ? LevelMeters::barColour (LevelMeters::meterPosition (peaks[channel])).getARGB() : 0u;
    };

    return { left, right, colourOf (left, 2 * meter), colourOf (right, 2 * meter + 1),
             (float) gainSliders[meter]->getValue(), clipFade[meter] > unlitClipFade ? clipFade[meter] : 0.0f,
             meter == 1 && ! sidechainSelected };
}

juce::uint64 MeterStrip::lampPicture() const noexcept
{
    if (sidechainSelected)
        return steadyLamp;

    // The pulse moves in whole alpha steps: near its ends a tick often leaves both shades as
    // they were.
    const auto pulse = LevelMeters::lampPulse (lampPhase);
    return ((juce::uint64) pulse.glow.getARGB() << 32) | pulse.rim.getARGB();
}

juce::Rectangle<int> MeterStrip::labelArea (size_t meter) const noexcept
{
    // A unit more for the smoothed edges of the text.
    return LevelMeters::labelBounds (meterBounds[meter]).expanded (1);
}

juce::Rectangle<int> MeterStrip::meterArea (size_t meter) const noexcept
{
    // The outline reaches a quarter unit outside the meter.
    return meterBounds[meter].expanded (1);
}

juce::Rectangle<int> MeterStrip::rowArea (size_t meter) const noexcept
{
    return labelArea (meter).getUnion (meterArea (meter));
}

juce::Rectangle<int> MeterStrip::lampArea() const noexcept
{
    // The pulsing glow reaches 3.5 units beyond the lamp.
    return lampBounds.expanded (5);
}

void MeterStrip::refresh (DisplayFeeds& feeds)
{
    const std::array<float, numChannels> blockPeaks { feeds.inputPeak[0].load(), feeds.inputPeak[1].load(),
                                                      feeds.sidechainPeak[0].load(), feeds.sidechainPeak[1].load(),
                                                      feeds.outputPeak[0].load(), feeds.outputPeak[1].load() };

    // Instant attack, then a fall of 15 % a tick even when that takes the level below the new peak.
    for (size_t c = 0; c < numChannels; ++c)
        levels[c] = levels[c] < blockPeaks[c] ? blockPeaks[c] : levels[c] * levelFall;

    for (size_t c = 0; c < numChannels; ++c)
        peaks[c] = peaks[c] < levels[c] ? levels[c] : peaks[c] * peakFall;

    const std::array<std::atomic<bool>*, numMeters> clipLatches { &feeds.inputClipped, &feeds.sidechainClipped,
                                                                  &feeds.outputClipped };

    for (size_t i = 0; i < numMeters; ++i)
    {
        if (clipLatches[i]->exchange (false))
        {
            clipLatched[i] = true;
            clipFade[i] = 1.0f;
        }
    }

    // A lit lamp dims to a quarter and stays there until a click clears it.
    for (size_t i = 0; i < numMeters; ++i)
        if (clipLatched[i] && clipFade[i] > clipFadeFloor)
            clipFade[i] = juce::jmax (clipFade[i] - clipFadeStep, clipFadeFloor);

    if (! sidechainSelected)
        lampPhase = std::fmod (lampPhase + lampPulseStep, twoPi);

    for (size_t meter = 0; meter < numMeters; ++meter)
    {
        const auto picture = pictureOfRow (meter);

        if (! (picture == drawnRows[meter]))
        {
            drawnRows[meter] = picture;
            repaint (meterArea (meter));
        }
    }

    if (const auto picture = lampPicture(); picture != drawnLamp)
    {
        drawnLamp = picture;
        repaint (lampArea());
    }
}

void MeterStrip::setSidechainSelected (bool selected)
{
    if (selected == sidechainSelected)
        return;

    sidechainSelected = selected;
    drawnRows[1] = pictureOfRow (1);
    drawnLamp = lampPicture();
    repaint (rowArea (1).getUnion (lampArea()));
}

void MeterStrip::clearClip (size_t meter)
{
    clipLatched[meter] = false;
    clipFade[meter] = 0.0f;
    drawnRows[meter] = pictureOfRow (meter);
    repaint (meterArea (meter));
}

void MeterStrip::paint (juce::Graphics& g)
{
    // Most repaints cover one meter or the lamp; labels and meters the region misses are not drawn
    // at all. A label never overlaps its meter, so each is drawn on its own.
    static constexpr std::array<const char*, numMeters> labels { "IN", "SC", "OUT" };

    for (size_t meter = 0; meter < numMeters; ++meter)
    {
        const auto dimmed = meter == 1 && ! sidechainSelected;

        if (g.clipRegionIntersects (labelArea (meter)))
        {
            LevelMeters::paintMeterLabel (g, meterBounds[meter], labels[meter]);

            if (dimmed)
                LevelMeters::paintSidechainDimmedLabel (g, meterBounds[meter]);
        }

        if (g.clipRegionIntersects (meterArea (meter)))
        {
            LevelMeters::paintMeter (g, meterBounds[meter], levels[2 * meter], levels[2 * meter + 1], peaks[2 * meter],
                                     peaks[2 * meter + 1], clipFade[meter], *gainSliders[meter]);

            if (dimmed)
                LevelMeters::paintSidechainVeil (g, meterBounds[meter]);
        }
    }

    if (g.clipRegionIntersects (lampArea()))
        LevelMeters::paintSidechainLamp (g, lampBounds, sidechainSelected, lampPhase);
}
