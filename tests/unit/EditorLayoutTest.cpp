/*
 * Checks the editor's layout, sizing and setup. The layout is a fixed 640 x 540 logical design:
 * each child keeps its logical bounds at any window size, and the window size appears only as one
 * uniform scale transform on each child, while the resize corner is placed in real pixels. Other
 * tests cover the size constrainer (aspect ratio, minimum, screen limits), the stacking order, the
 * logo's click area, slider setup and two-way parameter binding, the captions and help line, the
 * state on opening, the refresh timer, and the embedded images and their tinting. Each test opens
 * the editor through the EditorTest fixture before reading any child.
 */
#include "support/EditorTestSupport.h"

#include "BinaryData.h"

#include <iterator>
#include <typeinfo>
#include <vector>

namespace
{
    using Rect = juce::Rectangle<int>;

    // A child's component ID with its bounds in the 640 x 540 logical space, before the scale
    // transform is applied.
    struct Placement
    {
        const char* id;
        Rect bounds;
    };

    // Lists every child except the resize corner, and the first test requires this table plus one
    // to be the exact child count, so a new child needs a row here. The full-frame overlays span
    // the whole 0, 0, 640, 540 area, and the two rate knobs share one square.
    const Placement placements[] {
        { "logo", { 8, 4, 120, 120 } },
        { "about", { 0, 0, 640, 540 } },
        { "meters", { 0, 0, 640, 540 } },
        { "spectrum", { 0, 0, 640, 540 } },
        { "icons", { 0, 0, 640, 540 } },
        { "focusMark", { 0, 0, 640, 540 } },
        { ParameterIDs::inputGain, { 518, 155, 78, 14 } },
        { ParameterIDs::scGain, { 518, 173, 78, 14 } },
        { ParameterIDs::outputGain, { 518, 191, 78, 14 } },
        { ParameterIDs::dryWet, { 422, 150, 60, 60 } },
        { ParameterIDs::haunt, { 32, 310, 108, 166 } },
        { ParameterIDs::whisper, { 148, 310, 108, 166 } },
        { ParameterIDs::seance, { 264, 310, 108, 166 } },
        { ParameterIDs::drift, { 380, 310, 108, 166 } },
        { ParameterIDs::warp, { 496, 310, 112, 166 } },
        { ParameterIDs::release, { 291, 356, 54, 54 } },
        { ParameterIDs::wobbleFreeMs, { 291, 356, 54, 54 } },
        { ParameterIDs::wobbleShape, { 307, 412, 22, 12 } },
        { ParameterIDs::wobbleMode, { 311, 389, 14, 15 } },
        { "hauntCaption", { 32, 256, 108, 14 } },
        { "whisperCaption", { 148, 256, 108, 14 } },
        { "freezeCaption", { 264, 256, 108, 14 } },
        { "blurCaption", { 380, 256, 108, 14 } },
        { "driveCaption", { 496, 256, 112, 14 } },
        { "help", { 20, 516, 600, 20 } },
        { ParameterIDs::source, { 490, 173, 28, 14 } },
    };

    // One window size with the scale it should give and the expected pixel side of the rendered
    // icons.
    struct WindowSize
    {
        int width, height;
        float scale;
        // The fifth icon's logical square is 69 rather than 66, so its rendered side is checked
        // separately.
        int iconPixels, warpIconPixels;
    };

    // The layout test runs once for each WindowSize in the instantiation below.
    class EditorLayoutAtSize : public EditorTest, public ::testing::WithParamInterface<WindowSize> {};
}

TEST_P (EditorLayoutAtSize, EveryChildKeepsItsLogicalBoundsUnderOneUniformScale)
{
    const auto size = GetParam();
    openEditor();
    editor->setSize (size.width, size.height);

    EXPECT_EQ (editor->getWidth(), size.width);
    EXPECT_EQ (editor->getHeight(), size.height);

    // The extra one is the resize corner, which the placement table leaves out.
    ASSERT_EQ (std::size (placements) + 1, (size_t) editor->getNumChildComponents());

    for (const auto& p : placements)
    {
        EXPECT_EQ (child (p.id).getBounds(), p.bounds) << p.id;
        // With one shared scale, the logical bounds never change and only the transform grows. At
        // 320 x 270, for example, the haunt knob still reports 32, 310, 108, 166, with a transform
        // of scale 0.5.
        EXPECT_EQ (child (p.id).getTransform(), juce::AffineTransform::scale (size.scale)) << p.id;
    }

    // The corner is laid out in pixels, untransformed.
    auto& corner = child<juce::ResizableCornerComponent> ("resizeCorner");
    // The corner is a 16-pixel square pinned to the bottom right in real pixels, so at 1280 x 1080
    // it sits at 1264, 1064.
    EXPECT_EQ (corner.getBounds(), Rect (size.width - 16, size.height - 16, 16, 16));
    EXPECT_TRUE (corner.getTransform().isIdentity());

    // These sub-areas are drawn inside the full-frame overlays and are in logical coordinates, so
    // they are the same at every size.
    const auto& layout = editor->getLayout();
    EXPECT_EQ (layout.logo, Rect (8, 4, 120, 120));
    EXPECT_EQ (layout.spectrum, Rect (36, 155, 376, 50));
    EXPECT_EQ (layout.sidechainLamp, Rect (492, 176, 8, 8));
    EXPECT_EQ (layout.sidechainCaption, Rect (490, 173, 28, 14));
    // The row starts at the caption's left edge and ends at 612, which is also the right edge of
    // the meter rows (518 + 94).
    EXPECT_EQ (layout.sidechainRow, Rect (490, 173, 122, 14));

    for (int row = 0; row < 3; ++row)
    {
        // The three rows are 18 apart, at 155, 173 and 191, the same rows as the three gain
        // sliders in the table. Each clip lamp takes the last 16 pixels of its row (596 + 16 =
        // 612).
        EXPECT_EQ (layout.meters[(size_t) row], Rect (518, 155 + 18 * row, 94, 14)) << row;
        EXPECT_EQ (layout.clipLamps[(size_t) row], Rect (596, 155 + 18 * row, 16, 14)) << row;
    }

    const Rect iconSquares[] = { { 53, 271, 66, 66 }, { 169, 271, 66, 66 }, { 285, 271, 66, 66 },
                                 { 401, 271, 66, 66 }, { 518, 271, 69, 69 } };

    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_EQ (layout.icons[k], iconSquares[k]) << k;
        // The rendered side is the logical square's side times the scale, truncated. For example,
        // 69 x 0.5 = 34.5 gives 34, and 66 x 2 = 132.
        const auto pixels = k == 4 ? size.warpIconPixels : size.iconPixels;
        EXPECT_EQ (icons().getRenderedIcon (k).getWidth(), pixels) << k;
        EXPECT_EQ (icons().getRenderedIcon (k).getHeight(), pixels) << k;
    }
}

// The design size, the minimum size at half the design, and double the design.
INSTANTIATE_TEST_SUITE_P (Sizes, EditorLayoutAtSize,
                          ::testing::Values (WindowSize { 640, 540, 1.0f, 66, 69 },
                                             WindowSize { 320, 270, 0.5f, 33, 34 },
                                             WindowSize { 1280, 1080, 2.0f, 132, 138 }));

TEST_F (EditorTest, IconsAreRenderedOnlyWhenTheirPixelSizeChanges)
{
    openEditor();
    // The pixel-data pointer identifies the rendered image: the same pointer after a resize means
    // no new render happened.
    const auto* rendered = icons().getRenderedIcon (0).getPixelData();

    editor->setSize (641, 541);     // 66 x 1.0016 still truncates to 66 pixels
    EXPECT_EQ (icons().getRenderedIcon (0).getPixelData(), rendered);

    // At 320 x 270 the side falls to 33, so a new image is rendered and the pointer changes.
    editor->setSize (320, 270);
    EXPECT_NE (icons().getRenderedIcon (0).getPixelData(), rendered);
    EXPECT_EQ (icons().getRenderedIcon (0).getWidth(), 33);
}

TEST_F (EditorTest, HostSizeRequestsKeepTheAspectRatioAndTheMinimum)
{
    openEditor();
    EXPECT_TRUE (editor->isResizable());
    const auto* constrainer = editor->getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    // The ratio is compared exactly, so it must be set as 640 / 540 and not as a rounded value.
    EXPECT_EQ (constrainer->getFixedAspectRatio(), 640.0 / 540.0);
    EXPECT_EQ (constrainer->getMinimumWidth(), 320);
    EXPECT_EQ (constrainer->getMinimumHeight(), 270);

    // An 800 x 800 request does not fit the ratio, so the constrainer changes one side. The check
    // allows one pixel of rounding on the height and requires the width to stay at least 640.
    editor->setBoundsConstrained ({ 0, 0, 800, 800 });
    const auto w = editor->getWidth();
    const auto h = editor->getHeight();
    EXPECT_NEAR ((double) w / (double) h, 640.0 / 540.0, 1.0 / h) << w << " x " << h;
    EXPECT_GE (w, 640);
    // The children's scale follows the constrained width, not the requested one.
    EXPECT_EQ (child ("meters").getTransform(), juce::AffineTransform::scale ((float) w / 640.0f));

    // A request below the minimum is raised to exactly 320 x 270.
    editor->setBoundsConstrained ({ 0, 0, 100, 100 });
    EXPECT_EQ (editor->getWidth(), 320);
    EXPECT_EQ (editor->getHeight(), 270);
}

TEST_F (EditorTest, TheWindowNeverGrowsBeyondTheScreensUsableArea)
{
    openEditor();

    // A 1000 x 700 screen: 700 pixels high hold 829 x 699 at 640 : 540.
    editor->limitToScreenArea ({ 0, 0, 1000, 700 });
    // The 2000 x 1700 request is cut to fit the screen area. Because the width may be anywhere
    // from 820 to 829, rounding inside the constrainer is left open.
    editor->setBoundsConstrained ({ 0, 0, 2000, 1700 });
    EXPECT_LE (editor->getWidth(), 829);
    EXPECT_LE (editor->getHeight(), 699);
    EXPECT_GE (editor->getWidth(), 820);
    EXPECT_NEAR ((double) editor->getWidth() / editor->getHeight(), 640.0 / 540.0, 1.0 / editor->getHeight());

    // A screen smaller than the window: it shrinks to fit, keeping its shape.
    editor->limitToScreenArea ({ 0, 0, 600, 500 });
    // The shrunk window is 592 wide. 592 x 540 / 640 = 499.5, so a height of 499 keeps the ratio
    // to within a pixel and stays under the screen's 500.
    EXPECT_EQ (editor->getWidth(), 592);
    EXPECT_EQ (editor->getHeight(), 499);
    // The scale is then 592 / 640 = 0.925.
    EXPECT_EQ (child ("meters").getTransform(), juce::AffineTransform::scale (592.0f / 640.0f));

    // Never below the smallest size, however small the screen.
    editor->limitToScreenArea ({ 0, 0, 200, 150 });
    // The minimum size wins over a screen area that is too small.
    EXPECT_EQ (editor->getWidth(), 320);
    EXPECT_EQ (editor->getHeight(), 270);
}

TEST_F (EditorTest, ChildrenStackWithTheAboutPanelOverTheControlsAndTheCornerOnTop)
{
    openEditor();
    namespace ID = ParameterIDs;
    // Listed from back to front. The meters overlay is at the very back, the focus mark and the
    // about panel sit over every control, and the corner is last.
    const std::vector<juce::String> backToFront {
        "meters", "spectrum", "icons", "logo", ID::seance, ID::haunt, ID::drift, ID::warp, ID::whisper,
        ID::release, ID::wobbleFreeMs, ID::dryWet, "hauntCaption", "whisperCaption",
        "freezeCaption", "blurCaption", "driveCaption", "help", ID::wobbleShape,
        ID::wobbleMode, ID::inputGain, ID::scGain, ID::outputGain, ID::source,
        "focusMark", "about", "resizeCorner"
    };

    const auto& children = editor->getChildren();
    ASSERT_EQ (children.size(), (int) backToFront.size());

    for (size_t i = 0; i < backToFront.size(); ++i)
        EXPECT_EQ (children[(int) i]->getComponentID(), backToFront[i]) << i;

    auto& about = child<AboutOverlay> ("about");
    auto& logo = child<HollowmereEditor::LogoClickArea> ("logo");
    EXPECT_FALSE (about.isVisible());
    EXPECT_TRUE (child ("resizeCorner").isAlwaysOnTop());

    // The logo opens the about panel over every control, still under the corner.
    ASSERT_TRUE (logo.onClick != nullptr);
    logo.onClick();
    EXPECT_TRUE (about.isVisible());
    // After opening, the panel must still be directly under the corner, so showing it never lifts
    // it above the resize handle.
    EXPECT_EQ (editor->getIndexOfChildComponent (&about), children.size() - 2);
    EXPECT_EQ (children.getLast()->getComponentID(), "resizeCorner");
    // The panel has its own decoded logo image.
    EXPECT_TRUE (about.getLogo().isValid());
}

TEST (EditorLogoArea, AClickThatEndsInsideTheAreaOpensTheAboutPanel)
{
    HollowmereEditor::LogoClickArea area;
    area.setBounds (0, 0, 120, 120);
    int clicks = 0;
    area.onClick = [&clicks] { ++clicks; };

    // Sends a mouse-up at (x, y) on the area itself, with the press recorded at 10, 10. It calls
    // mouseUp directly, without any window.
    const auto release = [&area] (float x, float y)
    {
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, y }, {},
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &area, &area, juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                  juce::Time::getCurrentTime(), 1, false);
        area.mouseUp (e);
    };

    // Both points are inside. Together with the two misses below, they show that a release counts
    // only for x in [0, 120) and y in [0, 120), so 119.4 counts and 120 does not.
    release (0.0f, 0.0f);
    release (119.4f, 60.0f);
    EXPECT_EQ (clicks, 2);

    release (120.0f, 60.0f);
    release (60.0f, -1.0f);
    EXPECT_EQ (clicks, 2);

    // With no callback set, a release inside must call nothing. The test only needs this not to
    // crash.
    area.onClick = nullptr;
    release (60.0f, 60.0f);   // no callback, nothing happens
}

TEST_F (EditorTest, KnobsAndSlidersAreConfiguredAndBound)
{
    openEditor();
    namespace ID = ParameterIDs;
    auto& mainLook = editor->getLookAndFeel();
    // typeid compares the exact type, so a subclass of the main look would fail.
    EXPECT_TRUE (typeid (mainLook) == typeid (NimbreLookAndFeel));

    // The five large knobs share one setup: a rotary drag, an editable 60 x 20 text box below, the
    // editor's own look, and fixed colours.
    for (auto* knob : { &slider (ID::haunt), &slider (ID::whisper), &slider (ID::seance), &slider (ID::drift), &slider (ID::warp) })
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_EQ (knob->getTextBoxWidth(), 60);
        EXPECT_EQ (knob->getTextBoxHeight(), 20);
        EXPECT_TRUE (knob->isTextBoxEditable());
        EXPECT_EQ (&knob->getLookAndFeel(), &mainLook);
        EXPECT_EQ (knob->findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xffff0066));
        EXPECT_EQ (knob->findColour (juce::Slider::textBoxOutlineColourId), juce::Colour (0x00000000));
        EXPECT_EQ (knob->findColour (juce::Slider::thumbColourId), juce::Colour (0xffffffff));
    }

    // The parameter's own text: two decimals for a 0-to-1 parameter.
    EXPECT_EQ (slider (ID::haunt).getTextFromValue (0.5), "0.50");

    // Each small knob has a look of its own, which draws its centre text.
    const auto lookOf = [] (juce::Slider& knob) { return dynamic_cast<NimbreReleaseLookAndFeel*> (&knob.getLookAndFeel()); };
    // The three small knobs each have a look object of their own, which draws the value in the
    // knob's centre instead of a text box.
    auto& releaseKnob = slider (ID::release);
    auto& freeRateKnob = slider (ID::wobbleFreeMs);
    auto& dryWetKnob = slider (ID::dryWet);
    auto* releaseKnobLook = lookOf (releaseKnob);
    auto* freeRateKnobLook = lookOf (freeRateKnob);
    auto* dryWetKnobLook = lookOf (dryWetKnob);

    for (auto* knob : { &releaseKnob, &freeRateKnob, &dryWetKnob })
    {
        EXPECT_EQ (knob->getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (knob->getTextBoxPosition(), juce::Slider::NoTextBox);
        ASSERT_NE (lookOf (*knob), nullptr);
    }

    // Because the look objects are distinct, setting showTicks or the centre text on one knob
    // cannot change another.
    EXPECT_TRUE (releaseKnobLook != freeRateKnobLook && releaseKnobLook != dryWetKnobLook && freeRateKnobLook != dryWetKnobLook);
    EXPECT_TRUE (releaseKnobLook->showTicks);
    EXPECT_FALSE (freeRateKnobLook->showTicks);
    EXPECT_FALSE (dryWetKnobLook->showTicks);
    // With default values, the release knob's centre shows the look's snowflake text, and only
    // this knob draws ticks.
    EXPECT_EQ (releaseKnobLook->centreTextFn (releaseKnob), NimbreReleaseLookAndFeel::snowflakeText());
    EXPECT_EQ (freeRateKnobLook->centreTextFn (freeRateKnob), "250ms");
    EXPECT_EQ (dryWetKnobLook->centreTextFn (dryWetKnob), "100%");
    EXPECT_EQ (releaseKnob.getMouseDragSensitivity(), 280);

    EXPECT_TRUE (releaseKnob.isVisible());
    // The free-rate knob shares the release knob's square and is hidden while the wobble is in
    // sync mode, which is the default.
    EXPECT_FALSE (freeRateKnob.isVisible());
    EXPECT_TRUE (dryWetKnob.isVisible());

    // The gain sliders are fully transparent, so what shows in their place is the meters overlay
    // beneath them. The sliders themselves only take the drags, within -24 to 12 in steps of 0.1.
    for (auto* gain : { &slider (ID::inputGain), &slider (ID::scGain), &slider (ID::outputGain) })
    {
        EXPECT_EQ (gain->getSliderStyle(), juce::Slider::LinearHorizontal);
        EXPECT_EQ (gain->getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_EQ (gain->getMinimum(), -24.0);
        EXPECT_EQ (gain->getMaximum(), 12.0);
        EXPECT_NEAR (gain->getInterval(), 0.1, 1.0e-6);
        EXPECT_EQ (gain->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::LeftRightResizeCursor));

        for (auto id : { juce::Slider::trackColourId, juce::Slider::backgroundColourId, juce::Slider::thumbColourId })
            EXPECT_EQ (gain->findColour (id).getAlpha(), 0);
    }

    // Each binding runs both ways: parameter to slider and slider to parameter.
    const char* const bound[] { ID::inputGain, ID::scGain, ID::outputGain, ID::seance, ID::release, ID::wobbleFreeMs,
                                ID::haunt, ID::drift, ID::warp, ID::whisper, ID::dryWet };

    // Each bound control is checked both ways: a value set on the parameter must reach the slider,
    // and a value set on the slider must reach the parameter.
    for (const auto* id : bound)
    {
        auto& control = slider (id);
        const auto range = processor.apvts.getParameterRange (id);
        // Snapping to a legal value keeps stepped parameters, such as the release steps,
        // comparable within the tolerance.
        const auto value = range.snapToLegalValue (range.convertFrom0to1 (0.75f));
        setParameter (id, value);
        EXPECT_NEAR (control.getValue(), value, 1.0e-4) << id;

        const auto other = range.snapToLegalValue (range.convertFrom0to1 (0.25f));
        control.setValue (other, juce::sendNotificationSync);
        EXPECT_NEAR (realValue (id), other, 1.0e-4) << id;
    }
}

TEST_F (EditorTest, CaptionsAndTheHelpLine)
{
    openEditor();
    const std::pair<const char*, const char*> captions[] {
        { "hauntCaption", "Haunt" }, { "whisperCaption", "Whisper" }, { "freezeCaption", "Freeze" },
        { "blurCaption", "Blur" }, { "driveCaption", "Drive" }
    };

    // Two captions do not match their knobs' parameter names: blurCaption reads "Blur" and
    // driveCaption reads "Drive".
    for (auto [id, text] : captions)
    {
        const auto& label = child<juce::Label> (id);
        EXPECT_EQ (label.getText(), text);
        EXPECT_EQ (label.getJustificationType(), juce::Justification (juce::Justification::centred));
        EXPECT_EQ (label.getFont().getHeight(), 14.0f);
        EXPECT_TRUE (label.getFont().isBold());
        EXPECT_EQ (label.findColour (juce::Label::textColourId), juce::Colour (0xffffffff));
    }

    auto& help = helpLine();
    EXPECT_EQ (help.getText(), "");
    EXPECT_EQ (help.getJustificationType(), juce::Justification (juce::Justification::centredLeft));
    EXPECT_EQ (help.getFont().getHeight(), 11.0f);
    EXPECT_FALSE (help.getFont().isBold());
    EXPECT_EQ (help.findColour (juce::Label::textColourId), juce::Colour (0x80ffffff));

    // Both flags start as true, so reading them back as false proves the getter wrote them and the
    // help line lets clicks pass through.
    bool clicksSelf = true, clicksChildren = true;
    help.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf);
    EXPECT_FALSE (clicksChildren);

    // The wave button and the sync/free button write to this same help label.
    EXPECT_EQ (child<HollowmereEditor::WobbleShapeButton> (ParameterIDs::wobbleShape).helpLabel, &help);
    EXPECT_EQ (child<HollowmereEditor::WobbleSyncFreeButton> (ParameterIDs::wobbleMode).helpLabel, &help);
    EXPECT_EQ (child ("logo").getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST_F (EditorTest, OpeningReadsTheSourceAndFlashesNothing)
{
    setParameter (ParameterIDs::source, 1.0f);
    setParameter (ParameterIDs::haunt, 0.7f);
    setParameter (ParameterIDs::warp, 0.3f);
    openEditor();

    // A saved source value of 1 opens with the sidechain selected, and the SC gain slider shown.
    EXPECT_TRUE (meters().isSidechainSelected());
    EXPECT_TRUE (slider (ParameterIDs::scGain).isVisible());

    // Values set before opening must not flash any icon.
    for (auto flash : icons().getFlashes())
        EXPECT_EQ (flash, 0.0f);

    for (auto activity : icons().getActivities())
        EXPECT_EQ (activity, 0.3f);

    // After opening, every value change flashes its icon, from the mouse or from the host.
    slider (ParameterIDs::whisper).setValue (0.4, juce::sendNotificationSync);
    setParameter (ParameterIDs::drift, 0.6f);
    // The mouse change to whisper lights index 1 and the host change to drift lights index 3,
    // while index 0 stays dark.
    EXPECT_EQ (icons().getFlashes()[1], 1.0f);
    EXPECT_EQ (icons().getFlashes()[3], 1.0f);
    EXPECT_EQ (icons().getFlashes()[0], 0.0f);

    // The editor opened with no sidechain on the bus and takes that as its starting point: while
    // none comes, the saved source stands.
    tick (2);
    // Two ticks without a sidechain arriving must leave the saved source at 1.
    EXPECT_TRUE (meters().isSidechainSelected());
    EXPECT_EQ (realValue (ParameterIDs::source), 1.0f);
}

TEST_F (EditorTest, WithTheInputSelectedTheSidechainGainIsHidden)
{
    openEditor();
    EXPECT_FALSE (meters().isSidechainSelected());
    EXPECT_FALSE (slider (ParameterIDs::scGain).isVisible());
}

// The editor runs one timer, at a 33 ms interval.
TEST_F (EditorTest, TheRefreshTimerRunsEvery33Milliseconds)
{
    openEditor();
    EXPECT_TRUE (editor->isTimerRunning());
    EXPECT_EQ (editor->getTimerInterval(), 33);
}

TEST (EditorImages, EmbeddedImagesDecodeAtTheirSizes)
{
    const std::tuple<const char*, int, int> images[] {
        { BinaryData::BrackenfoldLogo_1024_png, BinaryData::BrackenfoldLogo_1024_pngSize, 1024 },
        { BinaryData::Icon_Nimbre_png, BinaryData::Icon_Nimbre_pngSize, 512 },
        { BinaryData::Icon_Voice_png, BinaryData::Icon_Voice_pngSize, 512 },
        { BinaryData::Icon_Shuffle_png, BinaryData::Icon_Shuffle_pngSize, 512 },
        { BinaryData::Icon_Blur_png, BinaryData::Icon_Blur_pngSize, 512 },
        { BinaryData::Icon_Overdrive_png, BinaryData::Icon_Overdrive_pngSize, 512 }
    };

    for (auto [data, size, side] : images)
    {
        // Each image must decode to a square of the stated side with an alpha channel.
        const auto image = juce::ImageCache::getFromMemory (data, size);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), side);
        EXPECT_EQ (image.getHeight(), side);
        EXPECT_TRUE (image.hasAlphaChannel());
        // The corner pixel must be fully transparent.
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);   // a transparent ground
    }

    // The first embedded file is the logo image.
    EXPECT_EQ (juce::String (BinaryData::originalFilenames[0]), "BrackenfoldLogo_1024.png");
}

TEST (EditorImages, TintedIconsKeepOnlyTheAlphaOfTheirSource)
{
    const juce::Colour tint (0xff8844bb);
    const std::pair<const char*, int> icons[] {
        { BinaryData::Icon_Nimbre_png, BinaryData::Icon_Nimbre_pngSize },
        { BinaryData::Icon_Shuffle_png, BinaryData::Icon_Shuffle_pngSize },
        { BinaryData::Icon_Voice_png, BinaryData::Icon_Voice_pngSize },
        { BinaryData::Icon_Blur_png, BinaryData::Icon_Blur_pngSize },
        { BinaryData::Icon_Overdrive_png, BinaryData::Icon_Overdrive_pngSize }
    };

    for (auto [data, size] : icons)
    {
        const auto source = juce::ImageCache::getFromMemory (data, size);
        const auto tinted = HollowmereEditor::makeTintedIcon (tint, data, size);
        ASSERT_TRUE (tinted.isValid());
        ASSERT_EQ (tinted.getBounds(), source.getBounds());
        EXPECT_EQ (tinted.getFormat(), juce::Image::ARGB);

        // At every pixel, the alpha must match the source. Only fully opaque source pixels must
        // also equal the tint exactly, so partly transparent edges are checked on alpha alone.
        int opaque = 0, mismatches = 0;

        for (int y = 0; y < source.getHeight(); ++y)
        {
            for (int x = 0; x < source.getWidth(); ++x)
            {
                const auto alpha = source.getPixelAt (x, y).getAlpha();
                const auto pixel = tinted.getPixelAt (x, y);
                mismatches += pixel.getAlpha() != alpha;

                if (alpha == 255)
                {
                    ++opaque;
                    mismatches += pixel != tint;
                }
            }
        }

        EXPECT_EQ (mismatches, 0);
        EXPECT_GT (opaque, 1000);   // the drawing is there
    }

    // Bytes that do not decode as an image give an invalid image.
    const char notAnImage[] = "not an image";
    EXPECT_FALSE (HollowmereEditor::makeTintedIcon (tint, notAnImage, (int) sizeof (notAnImage)).isValid());
}
