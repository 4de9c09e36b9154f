#include "PluginEditor.h"

#include "HelpTexts.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

#include <functional>

namespace
{
    juce::String decibelText (juce::Slider& slider)
    {
        return slider.getTextFromValue (slider.getValue()) + " dB";
    }

    /** The division the knob shows; its first step, drawn as a snowflake, is no wobble. */
    juce::String divisionText (juce::Slider& slider)
    {
        const auto division = NimbreReleaseLookAndFeel::divisionNameText (slider);
        return division == NimbreReleaseLookAndFeel::snowflakeText() ? juce::String ("Off") : division;
    }

    /** No click anywhere in the editor moves the keyboard focus, which stays with the host. */
    void keepFocusFromClicks (juce::Component& component)
    {
        component.setMouseClickGrabsKeyboardFocus (false);

        for (auto* child : component.getChildren())
            keepFocusFromClicks (*child);
    }
}

void HollowmereEditor::setUpKeyboardAndScreenReaders()
{
    const auto nameOf = [this] (const juce::String& parameterID)
    {
        return processorRef.apvts.getParameter (parameterID)->getName (64);
    };

    // Each slider is titled with its parameter's name, found by its component ID; the value is
    // spoken as the knob shows it, or as the parameter's text where the knob shows that.
    const std::pair<ParameterSlider*, std::function<juce::String (juce::Slider&)>> sliderValues[] {
        { &hauntKnob, nullptr }, { &whisperKnob, nullptr }, { &seanceKnob, nullptr }, { &driftKnob, nullptr },
        { &warpKnob, nullptr }, { &releaseKnob, divisionText }, { &wobbleFreeKnob, NimbreReleaseLookAndFeel::releaseTimeText },
        { &inputGainSlider, decibelText }, { &scGainSlider, decibelText }, { &outputGainSlider, decibelText },
        { &dryWetKnob, NimbreReleaseLookAndFeel::percentageText }
    };

    const std::pair<ParameterSlider*, const char*> sliderHelp[] {
        { &hauntKnob, HelpTexts::haunt }, { &whisperKnob, HelpTexts::whisper }, { &seanceKnob, HelpTexts::seance },
        { &driftKnob, HelpTexts::drift }, { &warpKnob, HelpTexts::warp }, { &releaseKnob, HelpTexts::release },
        { &wobbleFreeKnob, HelpTexts::wobbleFreeMs }, { &inputGainSlider, HelpTexts::inputGain },
        { &scGainSlider, HelpTexts::scGain }, { &outputGainSlider, HelpTexts::outputGain }, { &dryWetKnob, HelpTexts::dryWet }
    };

    for (const auto& [slider, valueText] : sliderValues)
    {
        slider->setTitle (nameOf (slider->getComponentID()));
        slider->valueText = valueText;
    }

    for (const auto& [slider, help] : sliderHelp)
        slider->setDescription (HelpTexts::toString (help));

    const auto choiceText = [this] (const char* parameterID)
    {
        return [parameter = processorRef.apvts.getParameter (parameterID)] { return parameter->getCurrentValueAsText(); };
    };

    syncFreeButton.setTitle (nameOf (ParameterIDs::wobbleMode));
    syncFreeButton.valueText = choiceText (ParameterIDs::wobbleMode);
    syncFreeButton.helpText = [this] { return syncFreeButton.currentHelpText(); };

    shapeButton.setTitle (nameOf (ParameterIDs::wobbleShape));
    shapeButton.valueText = choiceText (ParameterIDs::wobbleShape);
    shapeButton.helpText = [this] { return shapeButton.currentHelpText(); };

    // The switch shows what the lamp shows, which a host's change of the source does not move.
    sidechainSwitch.setTitle (nameOf (ParameterIDs::source));
    sidechainSwitch.isOn = [this] { return meterStrip.isSidechainSelected(); };
    sidechainSwitch.valueText = [this, source = processorRef.apvts.getParameter (ParameterIDs::source)]
    {
        return source->getText (meterStrip.isSidechainSelected() ? 1.0f : 0.0f, 64);
    };
    sidechainSwitch.helpText = [this]
    {
        return HelpTexts::toString (meterStrip.isSidechainSelected() ? HelpTexts::sidechainOnEntering : HelpTexts::sidechainOff);
    };
    sidechainSwitch.onPress = [this] { toggleSidechain(); };

    logoArea.setTitle ("About Hollowmere");
    logoArea.helpText = [] { return juce::String ("Shows the version, the credits and the maker's web link"); };
    logoArea.onPress = [this] { aboutOverlay.open (true); };

    setTitle ("Hollowmere");

    // A click, or the host activating the window, focuses the window as a whole, never a
    // control: the keys other than Tab stay the host's until Tab brings the focus to a control.
    // From there Tab goes round the controls without leaving the window.
    setWantsKeyboardFocus (true);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);

    // Tab visits the controls in reading order: the five knobs as they stand, the wobble
    // controls, the gains, dry/wet, the sidechain switch, and the about button. Of the two
    // wobble-rate knobs only the visible one takes part.
    juce::Component* const readingOrder[] {
        &hauntKnob, &whisperKnob, &seanceKnob, &driftKnob, &warpKnob, &releaseKnob, &wobbleFreeKnob, &syncFreeButton,
        &shapeButton, &inputGainSlider, &scGainSlider, &outputGainSlider, &dryWetKnob, &sidechainSwitch, &logoArea
    };

    focusMark.watch (*this);

    for (size_t i = 0; i < std::size (readingOrder); ++i)
    {
        readingOrder[i]->setExplicitFocusOrder ((int) i + 1);
        focusMark.addControl (*readingOrder[i]);
    }

    for (auto* slider : { &hauntKnob, &whisperKnob, &seanceKnob, &driftKnob, &warpKnob, &releaseKnob, &wobbleFreeKnob,
                          &inputGainSlider, &scGainSlider, &outputGainSlider, &dryWetKnob })
        slider->onFocusChange = [this] { focusMark.update(); };

    for (auto* button : { static_cast<KeyboardButton*> (&syncFreeButton), static_cast<KeyboardButton*> (&shapeButton),
                          &sidechainSwitch, static_cast<KeyboardButton*> (&logoArea) })
        button->onFocusChange = [this] { focusMark.update(); };

    // The hover line and the icons repeat what the controls say.
    helpLabel.setAccessible (false);
    iconPanel.setAccessible (false);

    keepFocusFromClicks (*this);
}

bool HollowmereEditor::keyPressed (const juce::KeyPress& key)
{
    if (key.getKeyCode() != juce::KeyPress::tabKey || ! hasKeyboardFocus (false))
        return false;

    const auto controls = createKeyboardFocusTraverser()->getAllComponents (this);

    if (controls.empty())
        return false;

    (key.getModifiers().isShiftDown() ? controls.back() : controls.front())->grabKeyboardFocus();
    return true;
}
