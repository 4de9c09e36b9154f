/*
 * Builds the plug-in window and places everything on the 640 x 540 canvas. The constructor styles
 * and adds the children, binds each control to its parameter through an attachment keyed by the
 * parameter's ID, gives every child a component ID, and starts the refresh timer; the final
 * setSize runs resized, so it comes last. resized gives every child except the resize corner one
 * scale transform and then sets all bounds in canvas units, keeping the rectangles the layers and
 * the editor need in `layout`. parentHierarchyChanged caps the window's maximum size at the screen
 * it lands on.
 */
#include "PluginEditor.h"

#include "BinaryData.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

namespace
{
    constexpr int canvasWidth = 640;
    constexpr int canvasHeight = 540;
    // About 30 ticks a second.
    constexpr int refreshIntervalMs = 33;

    // All five icons are recoloured with this one colour, keeping only each pixel's alpha.
    const juce::Colour iconTint { 0xff8844bb };

    // The 20-unit text box below the dial is what resized subtracts when it fits the wobble-rate
    // knob inside the Freeze dial.
    void styleRotaryKnob (juce::Slider& knob)
    {
        knob.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
        knob.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
        knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xffff0066));
        knob.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (0x00000000));
        knob.setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    }

    // Undoes the text box styleRotaryKnob gives, so it must be called after it.
    void removeTextBox (juce::Slider& knob)
    {
        knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    }
}

// The order of steps matters: the attachments come before the icon callbacks, and setSize comes
// after every child exists.
HollowmereEditor::HollowmereEditor (HollowmereProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      aboutOverlay (juce::ImageCache::getFromMemory (BinaryData::BrackenfoldLogo_1024_png,
                                                     BinaryData::BrackenfoldLogo_1024_pngSize)),
      shapeButton (p),
      syncFreeButton (p)
{
    // Decoded from the same data the about overlay is built from.
    logoImage = juce::ImageCache::getFromMemory (BinaryData::BrackenfoldLogo_1024_png,
                                                 BinaryData::BrackenfoldLogo_1024_pngSize);

    // The layers come first: everything they draw lies under the controls.
    addAndMakeVisible (meterStrip);
    addAndMakeVisible (spectrumView);
    addAndMakeVisible (iconPanel);

    // A click shows the about panel and leaves the keyboard focus where it is.
    logoArea.onClick = [this] { aboutOverlay.open (false); };
    logoArea.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible (logoArea);

    // Children without a look-and-feel of their own draw with mainLook; the three knobs given
    // their own are cleared again in the destructor.
    setLookAndFeel (&mainLook);

    for (auto* knob : { &seanceKnob, &hauntKnob, &driftKnob, &warpKnob, &whisperKnob })
    {
        styleRotaryKnob (*knob);
        addAndMakeVisible (*knob);
    }

    styleRotaryKnob (releaseKnob);
    releaseKnob.setLookAndFeel (&releaseKnobLook);
    removeTextBox (releaseKnob);
    addAndMakeVisible (releaseKnob);
    // A little slower than the framework's 250 pixels, so each of the eight steps is easy to hit.
    releaseKnob.setMouseDragSensitivity (280);

    styleRotaryKnob (wobbleFreeKnob);
    freeRateKnobLook.showTicks = false;
    freeRateKnobLook.centreTextFn = NimbreReleaseLookAndFeel::releaseTimeText;
    wobbleFreeKnob.setLookAndFeel (&freeRateKnobLook);
    removeTextBox (wobbleFreeKnob);
    // Starts hidden; resized gives it exactly the release knob's bounds.
    addChildComponent (wobbleFreeKnob);

    styleRotaryKnob (dryWetKnob);
    dryWetKnobLook.showTicks = false;
    dryWetKnobLook.centreTextFn = NimbreReleaseLookAndFeel::percentageText;
    dryWetKnob.setLookAndFeel (&dryWetKnobLook);
    removeTextBox (dryWetKnob);
    addAndMakeVisible (dryWetKnob);

    for (auto* caption : { &hauntLabel, &whisperLabel, &freezeLabel, &blurLabel, &driveLabel })
    {
        caption->setJustificationType (juce::Justification::centred);
        caption->setFont (juce::Font (14.0f, juce::Font::bold));
        caption->setColour (juce::Label::textColourId, juce::Colour (0xffffffff));
        addAndMakeVisible (*caption);
    }

    helpLabel.setJustificationType (juce::Justification::centredLeft);
    helpLabel.setFont (juce::Font (11.0f, juce::Font::plain));
    helpLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    addAndMakeVisible (helpLabel);

    shapeButton.helpLabel = &helpLabel;
    addAndMakeVisible (shapeButton);
    syncFreeButton.helpLabel = &helpLabel;
    addAndMakeVisible (syncFreeButton);

    // The editor's mouse handlers also get the events over these knobs themselves, though not over
    // their nested children.
    for (auto* knob : { &seanceKnob, &releaseKnob, &wobbleFreeKnob, &hauntKnob,
                        &driftKnob, &warpKnob, &whisperKnob, &dryWetKnob })
        knob->addMouseListener (this, false);

    for (auto* gainSlider : { &inputGainSlider, &scGainSlider, &outputGainSlider })
    {
        gainSlider->setSliderStyle (juce::Slider::LinearHorizontal);
        gainSlider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        gainSlider->setColour (juce::Slider::trackColourId, juce::Colours::transparentBlack);
        gainSlider->setColour (juce::Slider::backgroundColourId, juce::Colours::transparentBlack);
        gainSlider->setColour (juce::Slider::thumbColourId, juce::Colours::transparentBlack);
        gainSlider->setRange (-24.0, 12.0, 0.1);
        gainSlider->setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        // It would draw only transparent colours: skip its drawing altogether. It still takes the mouse.
        gainSlider->setAlpha (0.0f);
        gainSlider->addMouseListener (this, false);
        addAndMakeVisible (*gainSlider);
    }

    // Each attachment is created after its slider is styled, since it pushes the parameter's
    // current value into the slider when made.
    auto& state = processorRef.apvts;
    // A control is known by its parameter's ID.
    const auto attach = [&state] (juce::Slider& slider, const char* parameterID)
    {
        slider.setComponentID (parameterID);
        return std::make_unique<SliderAttachment> (state, parameterID, slider);
    };

    gainAttachments[0] = attach (inputGainSlider, ParameterIDs::inputGain);
    gainAttachments[1] = attach (scGainSlider, ParameterIDs::scGain);
    gainAttachments[2] = attach (outputGainSlider, ParameterIDs::outputGain);
    knobAttachments[0] = attach (seanceKnob, ParameterIDs::seance);
    knobAttachments[1] = attach (releaseKnob, ParameterIDs::release);
    knobAttachments[2] = attach (wobbleFreeKnob, ParameterIDs::wobbleFreeMs);
    knobAttachments[3] = attach (hauntKnob, ParameterIDs::haunt);
    knobAttachments[4] = attach (driftKnob, ParameterIDs::drift);
    knobAttachments[5] = attach (warpKnob, ParameterIDs::warp);
    knobAttachments[6] = attach (whisperKnob, ParameterIDs::whisper);
    knobAttachments[7] = attach (dryWetKnob, ParameterIDs::dryWet);

    // The source parameter counts as the sidechain when above 0.5, so a stored 0 or 1 picks input
    // or sidechain.
    meterStrip.setSidechainSelected (state.getRawParameterValue (ParameterIDs::source)->load() > 0.5f);

    // Opening the window is no change of the bus: only a change while it is open moves the source.
    lastSidechainActive = processorRef.feeds.sidechainActive.load();

    // Installed after the attachments, so their initial update does not flash the icons.
    const std::array<juce::Slider*, numIcons> iconKnobs { &hauntKnob, &whisperKnob, &seanceKnob, &driftKnob, &warpKnob };

    // The slot is captured by value, so each knob flashes the icon at its own index in iconKnobs.
    for (size_t slot = 0; slot < iconKnobs.size(); ++slot)
        iconKnobs[slot]->onValueChange = [this, slot] { iconPanel.flash (slot); };

    // A timer tick only arrives from the message loop after the constructor returns, so the
    // children added below are in place by the first callback.
    startTimer (refreshIntervalMs);

    // Over the lamp and its caption, for the keyboard only: the mouse passes through to the editor.
    sidechainSwitch.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (sidechainSwitch);
    addAndMakeVisible (focusMark);

    aboutOverlay.setVisible (false);
    addChildComponent (aboutOverlay);

    // 640 / 540, about 1.185; corner drags and host resizes keep it.
    sizeConstrainer.setFixedAspectRatio ((double) canvasWidth / (double) canvasHeight);
    // Half the canvas, 320 x 270, is the smallest window.
    sizeConstrainer.setMinimumSize (canvasWidth / 2, canvasHeight / 2);
    setConstrainer (&sizeConstrainer);

    // Sharing sizeConstrainer makes corner drags obey the same ratio and the screen limit set
    // later in limitToScreenArea.
    resizeCorner = std::make_unique<juce::ResizableCornerComponent> (this, &sizeConstrainer);
    resizeCorner->setAlwaysOnTop (true);
    // Takes the drag only: the editor paints the grip itself, at one size in pixels.
    resizeCorner->setAlpha (0.0f);
    addAndMakeVisible (*resizeCorner);

    // Every child can be found by its ID (findChildWithID); the knobs and sliders got theirs above.
    const std::pair<juce::Component*, const char*> childIDs[] {
        { &meterStrip, "meters" }, { &spectrumView, "spectrum" }, { &iconPanel, "icons" }, { &logoArea, "logo" },
        { &aboutOverlay, "about" }, { &hauntLabel, "hauntCaption" }, { &whisperLabel, "whisperCaption" },
        { &freezeLabel, "freezeCaption" }, { &blurLabel, "blurCaption" }, { &driveLabel, "driveCaption" },
        { &helpLabel, "help" }, { &shapeButton, ParameterIDs::wobbleShape }, { &syncFreeButton, ParameterIDs::wobbleMode },
        { &sidechainSwitch, ParameterIDs::source }, { &focusMark, "focusMark" }, { resizeCorner.get(), "resizeCorner" }
    };

    for (const auto& [child, id] : childIDs)
        child->setComponentID (id);

    // Runs once every child exists and has its ID.
    setUpKeyboardAndScreenReaders();

    // The host may resize the window; the corner above replaces the framework's own resizer.
    setResizable (true, false);

    // Every pixel is painted: the background is opaque, and where it is left out the spectrum
    // display's opaque fill takes its place. The window around the editor then paints nothing
    // beneath it.
    setOpaque (true);

    // Triggers resized, which places every child.
    setSize (canvasWidth, canvasHeight);
}

HollowmereEditor::~HollowmereEditor()
{
    // Stopped first, so no tick touches members while they are being destroyed.
    stopTimer();

    // No component may still use a look-and-feel when the members below destroy it.
    setLookAndFeel (nullptr);
    releaseKnob.setLookAndFeel (nullptr);
    wobbleFreeKnob.setLookAndFeel (nullptr);
    dryWetKnob.setLookAndFeel (nullptr);
}

// Called while iconPanel is being constructed, so it uses no member state; an icon that fails to
// decode stays an invalid image in its slot.
std::array<juce::Image, HollowmereEditor::numIcons> HollowmereEditor::makeIconSources()
{
    return { makeTintedIcon (iconTint, BinaryData::Icon_Nimbre_png, BinaryData::Icon_Nimbre_pngSize),
             makeTintedIcon (iconTint, BinaryData::Icon_Shuffle_png, BinaryData::Icon_Shuffle_pngSize),
             makeTintedIcon (iconTint, BinaryData::Icon_Voice_png, BinaryData::Icon_Voice_pngSize),
             makeTintedIcon (iconTint, BinaryData::Icon_Blur_png, BinaryData::Icon_Blur_pngSize),
             makeTintedIcon (iconTint, BinaryData::Icon_Overdrive_png, BinaryData::Icon_Overdrive_pngSize) };
}

juce::Image HollowmereEditor::makeTintedIcon (juce::Colour colour, const void* data, int size)
{
    const auto decoded = juce::ImageCache::getFromMemory (data, size);

    if (! decoded.isValid())
        return {};

    const auto width = decoded.getWidth();
    const auto height = decoded.getHeight();
    // Starts cleared, so it is fully transparent before the loop writes each pixel.
    juce::Image tinted (juce::Image::ARGB, width, height, true);

    const juce::Image::BitmapData source (decoded, juce::Image::BitmapData::readOnly);
    juce::Image::BitmapData destination (tinted, juce::Image::BitmapData::writeOnly);

    // Only alpha is carried over: a pixel of any colour with alpha 0x80 becomes iconTint at alpha
    // 0x80.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            destination.setPixelColour (x, y, colour.withAlpha (source.getPixelColour (x, y).getAlpha()));

    return tinted;
}

// getDisplayForRect can give null; then the limit stays as it was.
void HollowmereEditor::parentHierarchyChanged()
{
    // The window has gone onto a screen or into a host's window: it may not outgrow that screen.
    if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getScreenBounds()))
        limitToScreenArea (display->userArea);
}

// Example on a 1920 x 1040 area: 1040 * 640 / 540 = 1232 by integer division, min(1920, 1232) =
// 1232, above the 320 floor; height = 1232 * 540 / 640 = 1039. The floor keeps half size allowed
// even on a smaller screen.
void HollowmereEditor::limitToScreenArea (juce::Rectangle<int> usableArea)
{
    const auto width = juce::jmax (canvasWidth / 2, juce::jmin (usableArea.getWidth(),
                                                                 usableArea.getHeight() * canvasWidth / canvasHeight));
    const auto height = width * canvasHeight / canvasWidth;
    sizeConstrainer.setMaximumSize (width, height);

    // Only shrinks: a window already within the limit keeps its size.
    if (getWidth() > width || getHeight() > height)
        setSize (width, height);
}

void HollowmereEditor::resized()
{
    // A 960-pixel-wide window gives 1.5.
    uiScale = (float) getWidth() / (float) canvasWidth;

    // Setting the transform each time replaces the previous scale rather than compounding it; the
    // corner stays unscaled so its 16 x 16 pixels sit exactly in the window's corner.
    for (auto* child : getChildren())
        if (child != resizeCorner.get())
            child->setTransform (juce::AffineTransform::scale (uiScale));

    if (resizeCorner != nullptr)
        resizeCorner->setBounds (getWidth() - 16, getHeight() - 16, 16, 16);

    aboutOverlay.setBounds (0, 0, canvasWidth, canvasHeight);

    // These layers each span the whole canvas and draw their own parts inside it.
    for (auto* layer : { static_cast<juce::Component*> (&meterStrip), static_cast<juce::Component*> (&spectrumView),
                         static_cast<juce::Component*> (&iconPanel), static_cast<juce::Component*> (&focusMark) })
        layer->setBounds (0, 0, canvasWidth, canvasHeight);

    if (logoImage.isValid())
    {
        // The logo is scaled to 120 units tall at its own aspect ratio, capped at 200 wide: a 1024
        // x 1024 image gives 120 x 120. jmax guards a zero height.
        const auto logoWidth = (int) juce::jmin (200.0f, (float) logoImage.getWidth()
                                                            * (120.0f / (float) juce::jmax (logoImage.getHeight(), 1)));
        layout.logo = { 8, 4, logoWidth, 120 };
        logoArea.setBounds (layout.logo);
        logoArea.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    }

    const std::array<juce::Slider*, numMeters> gainSliders { &inputGainSlider, &scGainSlider, &outputGainSlider };

    for (size_t row = 0; row < gainSliders.size(); ++row)
    {
        // Rows at 155, 173 and 191; each meter's 94 units cover its 78-unit slider plus the
        // 16-unit clip lamp at 596.
        const auto top = 155 + 18 * (int) row;
        layout.meters[row] = { 518, top, 94, 14 };
        layout.clipLamps[row] = { 596, top, 16, 14 };
        gainSliders[row]->setBounds (518, top, 78, 14);
    }

    // These sit on the sidechain meter row at 173.
    layout.sidechainLamp = { 492, 176, 8, 8 };
    layout.sidechainCaption = { 490, 173, 28, 14 };
    layout.sidechainRow = { 490, 173, 122, 14 };
    // The caption's rectangle holds the lamp too.
    sidechainSwitch.setBounds (layout.sidechainCaption);
    // The sidechain gain slider only takes the mouse while the sidechain is the selected source.
    scGainSlider.setVisible (meterStrip.isSidechainSelected());
    meterStrip.setLayout (layout.meters, layout.sidechainLamp);

    dryWetKnob.setBounds (422, 150, 60, 60);
    layout.spectrum = { 36, 155, 376, 50 };
    spectrumView.setDisplayBounds (layout.spectrum);

    hauntKnob.setBounds (32, 310, 108, 166);
    whisperKnob.setBounds (148, 310, 108, 166);
    seanceKnob.setBounds (264, 310, 108, 166);
    driftKnob.setBounds (380, 310, 108, 166);
    warpKnob.setBounds (496, 310, 112, 166);

    // The wobble-rate knob sits in the middle of the Freeze dial (above its 20-unit text box), at half its size.
    const auto freeze = seanceKnob.getBounds();
    // With the 108 x 166 Freeze knob: dialHeight 146, dialSide 108, centreX 318, so the small knob
    // gets 291, 356, 54 x 54.
    const auto dialHeight = freeze.getHeight() >= 21 ? freeze.getHeight() - 20 : 0;
    const auto dialSide = juce::jmin (dialHeight, freeze.getWidth());
    const auto centreX = freeze.getX() + freeze.getWidth() / 2;
    releaseKnob.setBounds (centreX - dialSide / 4, freeze.getY() + dialHeight / 2 - dialSide / 4, dialSide / 2, dialSide / 2);
    wobbleFreeKnob.setBounds (releaseKnob.getBounds());

    const auto small = releaseKnob.getBounds();
    // For that knob the shape button's top is 412 and the padlock's 389.
    shapeButton.setBounds (centreX - 11, small.getBottom() + 2, 22, 12);
    syncFreeButton.setBounds (centreX - 7, small.getY() + small.getHeight() / 2 + 6, 14, 15);

    // Must follow the knob placement above, since it reads the knobs' bounds.
    layOutIcons();

    helpLabel.setBounds (20, 516, 600, 20);
    // The help line takes no clicks, so the pointer over it belongs to the editor.
    helpLabel.setInterceptsMouseClicks (false, false);
}

void HollowmereEditor::layOutIcons()
{
    // Each caption is paired with the knob its icon sits above, in icon order.
    const std::array<std::pair<juce::Label*, juce::Slider*>, numIcons> captioned {
        { { &hauntLabel, &hauntKnob }, { &whisperLabel, &whisperKnob }, { &freezeLabel, &seanceKnob },
          { &blurLabel, &driftKnob }, { &driveLabel, &warpKnob } }
    };

    for (size_t slot = 0; slot < captioned.size(); ++slot)
    {
        const auto knob = captioned[slot].second->getBounds();
        // The caption spans its knob's width on one shared line at 256.
        captioned[slot].first->setBounds (knob.getX(), 256, knob.getWidth(), 14);

        // 62% of the knob width: 108 gives 66, centred at 32 + 54 - 33 = 53, top at 271.
        const auto side = (int) ((float) knob.getWidth() * 0.62f);
        layout.icons[slot] = { knob.getX() + knob.getWidth() / 2 - side / 2, 271, side, side };
    }

    // Handed over only once all five squares are computed.
    iconPanel.layOut (layout.icons, uiScale);
}
