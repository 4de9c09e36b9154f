#include "PluginEditor.h"

#include "ParameterValues.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

using ParameterValues::realValue;
using ParameterValues::roundedValue;

namespace
{
    // Per tick (33 ms) rate of the dry/wet smoothing.
    constexpr float mixSmoothing = 0.08f;
    constexpr float inactiveIconOpacity = 0.3f;
}

void HollowmereEditor::timerCallback()
{
    auto& feeds = processorRef.feeds;

    followSidechain (feeds.sidechainActive.load());
    meterStrip.refresh (feeds);

    smoothedMix += (realValue (processorRef, ParameterIDs::dryWet) - smoothedMix) * mixSmoothing;

    iconPanel.refresh ({ realValue (processorRef, ParameterIDs::haunt) > 0.0f,
                         realValue (processorRef, ParameterIDs::whisper) > 0.0f,
                         realValue (processorRef, ParameterIDs::seance) > 0.0f,
                         realValue (processorRef, ParameterIDs::drift) > 0.0f,
                         realValue (processorRef, ParameterIDs::warp) > 0.0f });

    updateWobbleControls();
    advanceTrail (feeds.wobbleDisplay.load());

    spectrumView.refresh (feeds, realValue (processorRef, ParameterIDs::haunt), smoothedMix, meterStrip.outputLevel());
}

void HollowmereEditor::setSidechainEnabled (bool enabled)
{
    const auto changed = enabled != meterStrip.isSidechainSelected();
    meterStrip.setSidechainSelected (enabled);
    scGainSlider.setVisible (enabled);

    if (changed)
        sidechainSwitch.announceValueChange();
}

void HollowmereEditor::followSidechain (bool sidechainActive)
{
    // The source follows the presence of a sidechain, but only when that changes, so a choice
    // clicked in between stands. This is no gesture of the user's, so none is sent.
    if (sidechainActive == lastSidechainActive)
        return;

    lastSidechainActive = sidechainActive;
    processorRef.apvts.getParameter (ParameterIDs::source)->setValueNotifyingHost (sidechainActive ? 1.0f : 0.0f);
    setSidechainEnabled (sidechainActive);
}

void HollowmereEditor::updateWobbleControls()
{
    const auto freezeOn = realValue (processorRef, ParameterIDs::seance) > 0.0f;
    const auto freeMode = realValue (processorRef, ParameterIDs::wobbleMode) > 0.5f;

    // The two rate knobs share one place: the keyboard focus stays on that place when they swap.
    const auto rateFocused = releaseKnob.hasKeyboardFocus (true) || wobbleFreeKnob.hasKeyboardFocus (true);

    releaseKnob.setEnabled (freezeOn && ! freeMode);
    releaseKnob.setVisible (! freeMode);
    wobbleFreeKnob.setEnabled (freezeOn && freeMode);
    wobbleFreeKnob.setVisible (freeMode);

    auto& rateKnob = freeMode ? wobbleFreeKnob : releaseKnob;

    if (rateFocused && rateKnob.isEnabled() && ! rateKnob.hasKeyboardFocus (true))
        rateKnob.grabKeyboardFocus();

    for (auto* button : { static_cast<juce::Component*> (&shapeButton), static_cast<juce::Component*> (&syncFreeButton) })
    {
        button->setEnabled (freezeOn);
        button->setInterceptsMouseClicks (freezeOn, false);
    }

    const auto freezeActivity = iconPanel.freezeActivity();
    releaseKnob.setAlpha (freezeActivity);
    wobbleFreeKnob.setAlpha (freezeActivity);

    const auto buttonOpacity = juce::jmax ((freezeActivity - inactiveIconOpacity) / (1.0f - inactiveIconOpacity), 0.0f);
    shapeButton.setAlpha (buttonOpacity);
    syncFreeButton.setAlpha (buttonOpacity);

    // The buttons draw straight from these parameters, which the host may change.
    const std::array<int, 3> look { roundedValue (processorRef, ParameterIDs::release),
                                    roundedValue (processorRef, ParameterIDs::wobbleShape), freeMode ? 1 : 0 };

    if (look != drawnButtonLook)
    {
        // Screen readers hear of a new shape or mode, whether a press or the host changed it.
        if (look[1] != drawnButtonLook[1])
            shapeButton.announceValueChange();

        if (look[2] != drawnButtonLook[2])
            syncFreeButton.announceValueChange();

        // The wave button is drawn, and takes a press, only while the wobble runs.
        shapeButton.setWantsKeyboardFocus (look[0] >= 1);

        drawnButtonLook = look;
        shapeButton.repaint();
        syncFreeButton.repaint();
    }
}

void HollowmereEditor::advanceTrail (float wobbleDisplay)
{
    const auto freezeOn = realValue (processorRef, ParameterIDs::seance) > 0.0f;
    wobbleTrail[(size_t) wobbleTrailPos] = freezeOn ? wobbleDisplay : 0.0f;
    wobbleTrailPos = (wobbleTrailPos + 1) % trailLength;

    const auto picture = trailPicture();

    if (! (picture == drawnTrail))
    {
        repaint (trailArea (drawnTrail).getUnion (trailArea (picture)));
        drawnTrail = picture;
    }
}

std::array<float, HollowmereEditor::trailLength> HollowmereEditor::getWobbleTrail() const
{
    std::array<float, trailLength> oldestFirst;

    for (size_t k = 0; k < oldestFirst.size(); ++k)
        oldestFirst[k] = wobbleTrail[(size_t) (wobbleTrailPos + (int) k) % wobbleTrail.size()];

    return oldestFirst;
}

bool HollowmereEditor::TrailPicture::operator== (const TrailPicture& other) const noexcept
{
    return shown == other.shown && (! shown || (freeze == other.freeze && oldestFirst == other.oldestFirst));
}
