#include "support/EditorTestSupport.h"
#include "support/HeadlessWindow.h"
#include "support/PartialRepaint.h"
#include "support/ParameterWatch.h"

#include <vector>

namespace
{
    namespace ID = ParameterIDs;
    using Role = juce::AccessibilityRole;
    using Action = juce::AccessibilityActionType;

    /**
        The editor in a window, with Freeze on, the wobble running and the sidechain selected, so
        that every control is shown and enabled. Keys and mouse presses enter through the window
        as the platform's would; the controls are read through JUCE's accessibility handlers.
    */
    class EditorKeyboard : public EditorTest
    {
    protected:
        void open (int width = 640, bool onPlatformWindow = false)
        {
            setParameter (ID::seance, 0.5f);
            setParameter (ID::release, 3.0f);
            setParameter (ID::wobbleShape, 2.0f);
            setParameter (ID::inputGain, -6.0f);
            setParameter (ID::source, 1.0f);
            openEditor();
            editor->setSize (width, width * 540 / 640);
            window = std::make_unique<HeadlessWindow> (*editor, onPlatformWindow);
            tick();
        }

        void TearDown() override
        {
            window.reset();
            EditorTest::TearDown();
        }

        juce::AccessibilityHandler& handler (const juce::String& id)
        {
            auto* found = child (id).getAccessibilityHandler();

            if (found == nullptr)
                throw std::logic_error ("\"" + id.toStdString() + "\" has no accessibility handler");

            return *found;
        }

        juce::String valueOf (const juce::String& id)
        {
            auto* value = handler (id).getValueInterface();
            return value != nullptr ? value->getCurrentValueAsString() : juce::String ("(none)");
        }

        juce::String focusedID() const
        {
            auto* focused = juce::Component::getCurrentlyFocusedComponent();
            return focused != nullptr ? focused->getComponentID() : juce::String ("(nothing)");
        }

        bool press (int keyCode, juce::ModifierKeys modifiers = {}) { return window->press (juce::KeyPress (keyCode, modifiers, 0)); }

        /** What the mouse shows on the help line over a control. */
        juce::String hoverHelp (const juce::String& id)
        {
            auto& control = child (id);
            helpLine().setText ({}, juce::dontSendNotification);

            if (id == ID::source)   // the lamp, which the editor itself watches
                editor->mouseEnter (mouseEventOn (*editor, control.getBounds().getCentre().toFloat()));
            else if (dynamic_cast<juce::Slider*> (&control) != nullptr)
                editor->mouseEnter (mouseEventOn (control, { 2.0f, 2.0f }));
            else
                control.mouseEnter (mouseEventOn (control, { 2.0f, 2.0f }));

            return helpLine().getText();
        }

        /** The table below, control by control: role, title, value, help, actions. */
        void expectEveryControlAnswers();

        std::unique_ptr<HeadlessWindow> window;
    };

    struct ControlRow
    {
        const char* id;
        Role role;
        const char* title;
        const char* value;
        std::vector<Action> actions;
    };

    /** The controls in reading order, which is the Tab order, with their values after `open`. */
    const std::vector<ControlRow> controls {
        { ID::haunt, Role::slider, "Haunt", "0.50", {} },
        { ID::whisper, Role::slider, "Whisper", "0.00", {} },
        { ID::seance, Role::slider, "Freeze", "0.50", {} },
        { ID::drift, Role::slider, "Drift", "0.00", {} },
        { ID::warp, Role::slider, "Warp", "0.00", {} },
        { ID::release, Role::slider, "Wobble", "1/16", {} },
        { ID::wobbleMode, Role::comboBox, "Wobble Mode", "Sync", { Action::press } },
        { ID::wobbleShape, Role::comboBox, "Wobble Shape", "Saw Down", { Action::press } },
        { ID::inputGain, Role::slider, "Input Gain", "-6.0 dB", {} },
        { ID::scGain, Role::slider, "SC Gain", "0.0 dB", {} },
        { ID::outputGain, Role::slider, "Output Gain", "0.0 dB", {} },
        { ID::dryWet, Role::slider, "Dry/Wet", "100%", {} },
        { ID::source, Role::toggleButton, "Source", "Sidechain", { Action::press, Action::toggle } },
        { "logo", Role::button, "About Hollowmere", "(none)", { Action::press } },
    };

    std::vector<juce::String> idsOf (const std::vector<ControlRow>& rows)
    {
        std::vector<juce::String> ids;

        for (const auto& row : rows)
            ids.push_back (row.id);

        return ids;
    }
}

void EditorKeyboard::expectEveryControlAnswers()
{
    for (const auto& row : controls)
    {
        SCOPED_TRACE (row.id);
        auto& h = handler (row.id);
        EXPECT_EQ (h.getRole(), row.role);
        EXPECT_EQ (h.getTitle(), row.title);
        EXPECT_EQ (valueOf (row.id), row.value);

        if (juce::String (row.id) != "logo")
            EXPECT_EQ (h.getDescription(), hoverHelp (row.id));
        else
            EXPECT_TRUE (h.getDescription().isNotEmpty());

        for (auto action : { Action::press, Action::toggle, Action::showMenu })
            EXPECT_EQ (h.getActions().contains (action),
                       std::find (row.actions.begin(), row.actions.end(), action) != row.actions.end());

        EXPECT_TRUE (h.getCurrentState().isFocusable());
    }

    EXPECT_TRUE (handler (ID::source).getCurrentState().isChecked());
}

TEST_F (EditorKeyboard, EveryControlHasItsRoleTitleValueHelpAndActions)
{
    open();
    expectEveryControlAnswers();

    // The free wobble rate takes the rate knob's place, with the time it shows.
    setParameter (ID::wobbleMode, 1.0f);
    tick();
    EXPECT_EQ (handler (ID::wobbleFreeMs).getTitle(), "Wobble Free Rate");
    EXPECT_EQ (valueOf (ID::wobbleFreeMs), "250ms");
    EXPECT_EQ (handler (ID::wobbleFreeMs).getDescription(), hoverHelp (ID::wobbleFreeMs));
}

TEST_F (EditorKeyboard, TheDisplaysAreTitledReadOnlyPicturesAndTheMetersSpeakTheOutputLevel)
{
    open();
    ASSERT_NE (editor->getAccessibilityHandler(), nullptr);
    EXPECT_EQ (editor->getAccessibilityHandler()->getTitle(), "Hollowmere");

    for (const auto* id : { "spectrum", "meters" })
    {
        SCOPED_TRACE (id);
        EXPECT_EQ (handler (id).getRole(), Role::image);
        EXPECT_TRUE (handler (id).getTitle().isNotEmpty());
        EXPECT_TRUE (handler (id).getDescription().isNotEmpty());
        EXPECT_FALSE (child (id).getWantsKeyboardFocus());
    }

    auto* level = handler ("meters").getValueInterface();
    ASSERT_NE (level, nullptr);
    EXPECT_TRUE (level->isReadOnly());
    EXPECT_EQ (level->getCurrentValueAsString(), "below -60 dBFS");

    processor.feeds.outputPeak[0] = 0.5f;
    processor.feeds.outputPeak[1] = 0.25f;
    tick();
    EXPECT_EQ (level->getCurrentValueAsString(), "-6.0 dBFS");
}

TEST_F (EditorKeyboard, TabVisitsTheControlsInReadingOrderAndWrapsAround)
{
    open();

    // The window as a whole takes the focus first (a click or the host's activation); Tab enters.
    window->grabKeyboardFocus();
    ASSERT_EQ (juce::Component::getCurrentlyFocusedComponent(), editor.get());
    EXPECT_FALSE (press (juce::KeyPress::upKey));
    EXPECT_FALSE (press (juce::KeyPress::spaceKey));

    std::vector<juce::String> visited;

    for (size_t i = 0; i < controls.size(); ++i)
    {
        EXPECT_TRUE (press (juce::KeyPress::tabKey));
        visited.push_back (focusedID());
    }

    EXPECT_EQ (visited, idsOf (controls));

    press (juce::KeyPress::tabKey);
    EXPECT_EQ (focusedID(), ID::haunt);
    press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (focusedID(), "logo");
    editor->grabKeyboardFocus();
    press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
    EXPECT_EQ (focusedID(), "logo");

    // With Freeze off the wobble controls are disabled and Tab passes them by; without the
    // sidechain, its gain slider is hidden.
    setParameter (ID::seance, 0.0f);
    child (ID::source).getAccessibilityHandler()->getActions().invoke (Action::press);
    tick();
    child (ID::haunt).grabKeyboardFocus();
    visited = { focusedID() };

    for (int i = 0; i < 9; ++i)
    {
        press (juce::KeyPress::tabKey);
        visited.push_back (focusedID());
    }

    EXPECT_EQ (visited, (std::vector<juce::String> { ID::haunt, ID::whisper, ID::seance, ID::drift, ID::warp, ID::inputGain,
                                                      ID::outputGain, ID::dryWet, ID::source, "logo" }));
}

TEST_F (EditorKeyboard, KeysStepAKnobOrSliderInOneGestureEachAndTheHandlerFollows)
{
    open();

    struct Case
    {
        const char* id;
        float start;
        int key;
        juce::ModifierKeys modifiers;
        float expected;
    };

    auto* freeRate = processor.apvts.getParameter (ID::wobbleFreeMs);
    const auto freeRateAt = [freeRate] (float proportion) { return freeRate->convertFrom0to1 (proportion); };
    const auto default250 = freeRate->convertTo0to1 (250.0f);
    const auto shift = juce::ModifierKeys::shiftModifier;

    const Case cases[] {
        { ID::haunt, 0.5f, juce::KeyPress::upKey, {}, 0.51f },
        { ID::haunt, 0.5f, juce::KeyPress::leftKey, {}, 0.49f },
        { ID::haunt, 0.5f, juce::KeyPress::upKey, shift, 0.51f },   // a step of 0.01 is the finest
        { ID::haunt, 0.5f, juce::KeyPress::pageDownKey, {}, 0.40f },
        { ID::haunt, 0.5f, juce::KeyPress::homeKey, {}, 0.0f },
        { ID::haunt, 0.5f, juce::KeyPress::endKey, {}, 1.0f },
        { ID::haunt, 0.8f, juce::KeyPress::deleteKey, {}, 0.5f },
        { ID::warp, 0.3f, juce::KeyPress::backspaceKey, {}, 0.0f },
        { ID::release, 3.0f, juce::KeyPress::rightKey, {}, 4.0f },
        { ID::release, 3.0f, juce::KeyPress::downKey, {}, 2.0f },
        { ID::release, 3.0f, juce::KeyPress::pageUpKey, {}, 7.0f },
        { ID::inputGain, -6.0f, juce::KeyPress::upKey, {}, -5.9f },
        { ID::inputGain, -6.0f, juce::KeyPress::pageUpKey, {}, -5.0f },
        { ID::inputGain, -6.0f, juce::KeyPress::homeKey, {}, -24.0f },
        { ID::outputGain, 3.0f, juce::KeyPress::backspaceKey, {}, 0.0f },
        { ID::dryWet, 0.5f, juce::KeyPress::downKey, {}, 0.49f },
        // The continuous rate steps by a hundredth of the knob's travel, finely by a thousandth.
        { ID::wobbleMode, 1.0f, 0, {}, 1.0f },
        { ID::wobbleFreeMs, 250.0f, juce::KeyPress::upKey, {}, freeRateAt (default250 + 0.01f) },
        { ID::wobbleFreeMs, 250.0f, juce::KeyPress::downKey, shift, freeRateAt (default250 - 0.001f) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.id) + " key " + juce::String (c.key) + " from " + juce::String (c.start));
        setParameter (c.id, c.start);

        if (c.key == 0)
        {
            tick();   // a setting for the cases that follow
            continue;
        }

        auto& parameter = *processor.apvts.getParameter (c.id);
        child (c.id).grabKeyboardFocus();
        ASSERT_EQ (focusedID(), c.id);
        ParameterWatch watch (parameter);

        EXPECT_TRUE (press (c.key, c.modifiers));
        EXPECT_NEAR (realValue (c.id), c.expected, 1.0e-4f);
        EXPECT_EQ (watch.gestures, 2);
        EXPECT_EQ (watch.values.size(), 1u);
        EXPECT_TRUE (watch.allChangesInsideGestures());

        // The value the handler reports, and speaks on the change, is the new one.
        auto& slider = child<ParameterSlider> (c.id);
        EXPECT_EQ (valueOf (c.id), slider.getAccessibleValueText());
        EXPECT_DOUBLE_EQ (handler (c.id).getValueInterface()->getCurrentValue(), (double) realValue (c.id));
    }

    // At the end of the range a key changes nothing and sends no gesture, but is still used.
    setParameter (ID::dryWet, 1.0f);
    child (ID::dryWet).grabKeyboardFocus();
    ParameterWatch dryWet (*processor.apvts.getParameter (ID::dryWet));
    EXPECT_TRUE (press (juce::KeyPress::endKey));
    EXPECT_EQ (dryWet.gestures, 0);

    // A screen reader setting the value, as a number or as text, is one gesture as well.
    ParameterWatch gain (*processor.apvts.getParameter (ID::inputGain));
    handler (ID::inputGain).getValueInterface()->setValue (-3.0);
    handler (ID::inputGain).getValueInterface()->setValueAsString ("-12 dB");
    EXPECT_EQ (realValue (ID::inputGain), -12.0f);
    EXPECT_EQ (gain.gestures, 4);
    EXPECT_EQ (gain.values.size(), 2u);
    EXPECT_TRUE (gain.allChangesInsideGestures());

    // Keys a knob has no use for go on to the host: letters, and arrows with Ctrl or Alt.
    EXPECT_FALSE (press ('a'));
    EXPECT_FALSE (press (juce::KeyPress::upKey, juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (press (juce::KeyPress::upKey, juce::ModifierKeys::altModifier));
    EXPECT_EQ (dryWet.values.size(), 0u);
}

TEST_F (EditorKeyboard, ReturnOrSpacePressesAButtonOrCyclesAChoiceInOneGesture)
{
    open();

    struct Case
    {
        const char* id;
        const char* parameterID;
        int key;
        float expected;
        const char* spoken;
    };

    const Case cases[] {
        { ID::wobbleShape, ID::wobbleShape, juce::KeyPress::returnKey, 0.0f, "Triangle" },
        { ID::wobbleShape, ID::wobbleShape, juce::KeyPress::spaceKey, 1.0f, "Saw Up" },
        { ID::wobbleMode, ID::wobbleMode, juce::KeyPress::spaceKey, 1.0f, "Free" },
        { ID::wobbleMode, ID::wobbleMode, juce::KeyPress::returnKey, 0.0f, "Sync" },
        { ID::source, ID::source, juce::KeyPress::returnKey, 0.0f, "Input" },
        { ID::source, ID::source, juce::KeyPress::spaceKey, 1.0f, "Sidechain" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.spoken);
        child (c.id).grabKeyboardFocus();
        ParameterWatch watch (*processor.apvts.getParameter (c.parameterID));

        EXPECT_TRUE (press (c.key));
        EXPECT_EQ (realValue (c.parameterID), c.expected);
        EXPECT_EQ (watch.gestures, 2);
        EXPECT_TRUE (watch.allChangesInsideGestures());
        tick();
        EXPECT_EQ (valueOf (c.id), c.spoken);
    }

    // The switch is the lamp: the SC gain slider comes and goes with it.
    EXPECT_TRUE (child (ID::scGain).isVisible());
    EXPECT_TRUE (handler (ID::source).getCurrentState().isChecked());

    // A screen reader's press is the same press.
    handler (ID::wobbleShape).getActions().invoke (Action::press);
    EXPECT_EQ (realValue (ID::wobbleShape), 2.0f);

    // With the wobble on its first step the wave button is neither drawn nor pressable: Tab
    // passes it by.
    setParameter (ID::release, 0.0f);
    tick();
    EXPECT_FALSE (child (ID::wobbleShape).getWantsKeyboardFocus());
}

TEST_F (EditorKeyboard, TheHandlersFollowTheHostsAutomation)
{
    open();
    child (ID::haunt).grabKeyboardFocus();

    setParameter (ID::haunt, 0.25f);
    setParameter (ID::release, 7.0f);
    setParameter (ID::outputGain, -12.5f);
    setParameter (ID::wobbleShape, 1.0f);
    setParameter (ID::wobbleMode, 1.0f);
    setParameter (ID::wobbleFreeMs, 1500.0f);
    tick();

    EXPECT_EQ (valueOf (ID::haunt), "0.25");
    EXPECT_EQ (valueOf (ID::release), "1/1");
    EXPECT_EQ (valueOf (ID::outputGain), "-12.5 dB");
    EXPECT_EQ (valueOf (ID::wobbleShape), "Saw Up");
    EXPECT_EQ (valueOf (ID::wobbleMode), "Free");
    EXPECT_EQ (valueOf (ID::wobbleFreeMs), "1.5s");

    setParameter (ID::release, 0.0f);
    EXPECT_EQ (valueOf (ID::release), "Off");

    // When the host swaps the two rate knobs, the focus stays on their place.
    setParameter (ID::wobbleMode, 0.0f);
    tick();
    child (ID::release).grabKeyboardFocus();
    setParameter (ID::wobbleMode, 1.0f);
    tick();
    EXPECT_EQ (focusedID(), ID::wobbleFreeMs);
}

TEST_F (EditorKeyboard, TheAboutPanelTakesTheFocusKeepsItAndGivesItBack)
{
    open();
    auto& about = child<AboutOverlay> ("about");
    child ("logo").grabKeyboardFocus();

    EXPECT_TRUE (press (juce::KeyPress::returnKey));
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (focusedID(), "about");
    EXPECT_EQ (handler ("about").getRole(), Role::dialogWindow);
    EXPECT_EQ (handler ("about").getTitle(), "About Hollowmere");
    EXPECT_TRUE (handler ("about").getDescription().contains ("Brackenfold"));

    // Tab and Shift+Tab stay inside; the controls underneath are out of reach.
    EXPECT_TRUE (press (juce::KeyPress::tabKey));
    EXPECT_TRUE (press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (focusedID(), "about");

    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (focusedID(), "logo");

    // Opened by the mouse it leaves the focus alone, and a click closes it.
    child<HollowmereEditor::LogoClickArea> ("logo").onClick();
    EXPECT_TRUE (about.isVisible());
    EXPECT_EQ (focusedID(), "logo");
    about.mouseDown (mouseEventOn (about, { 5.0f, 5.0f }));
    EXPECT_FALSE (about.isVisible());
    EXPECT_EQ (focusedID(), "logo");
}

#if JUCE_WINDOWS
// In a window of the platform's own, the handlers are those that UI Automation serves to screen
// readers.
TEST_F (EditorKeyboard, InAWindowsWindowEveryControlAnswersTheSame)
{
    open (640, true);
    ASSERT_NE (editor->getWindowHandle(), nullptr);
    expectEveryControlAnswers();
}
#endif

/** At the window widths 640 and 1280. */
class EditorFocusMark : public EditorKeyboard, public ::testing::WithParamInterface<int>
{
protected:
    juce::Image snapshot() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    /** The smallest pixel rectangle holding every pixel that differs between the two pictures. */
    static juce::Rectangle<int> differences (const juce::Image& a, const juce::Image& b)
    {
        juce::Rectangle<int> area;
        const juce::Image::BitmapData pa (a, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData pb (b, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (pa.getPixelColour (x, y) != pb.getPixelColour (x, y))
                    area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });

        return area;
    }
};

TEST_P (EditorFocusMark, ShowsAroundTheFocusedControlOnlyWhileTheKeyboardIsUsed)
{
    open (GetParam());
    const auto scale = (float) GetParam() / 640.0f;
    const auto untouched = snapshot();

    // Focus given without the keyboard (a screen reader, the host) shows no mark.
    child (ID::whisper).grabKeyboardFocus();
    EXPECT_TRUE (differences (untouched, snapshot()).isEmpty());

    for (const auto* id : { ID::seance, ID::wobbleMode, ID::inputGain, "logo" })
    {
        SCOPED_TRACE (id);
        child (id).grabKeyboardFocus();
        press (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier);
        press (juce::KeyPress::tabKey);
        ASSERT_EQ (focusedID(), id);

        const auto changed = differences (untouched, snapshot());
        const auto mark = (FocusMark::areaAround (child (id)).toFloat() * scale).getSmallestIntegerContainer();
        EXPECT_FALSE (changed.isEmpty());
        EXPECT_TRUE (mark.contains (changed)) << changed.toString() << " outside " << mark.toString();
        // It surrounds the control rather than covering it: its middle is untouched.
        const auto bounds = child (id).getBounds().toFloat();
        const auto side = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f;
        const auto middle = (bounds.withSizeKeepingCentre (side, side) * scale).getSmallestIntegerContainer();
        EXPECT_TRUE (differences (untouched.getClippedImage (middle), snapshot().getClippedImage (middle)).isEmpty());
    }

    // A mouse press anywhere takes it away, and the picture is the mouse's again.
    window->click ({ 300.0f * scale, 100.0f * scale });
    EXPECT_EQ (focusedID(), "logo");
    EXPECT_TRUE (differences (untouched, snapshot()).isEmpty());

    // Any key brings it back.
    press (juce::KeyPress::leftKey);
    EXPECT_FALSE (differences (untouched, snapshot()).isEmpty());
}

TEST_P (EditorFocusMark, MouseClicksNeverTakeTheKeyboardFocus)
{
    open (GetParam());
    const auto scale = (float) GetParam() / 640.0f;

    // The panel, a knob, a caption, the meters, the lamp. (A knob's value box opens its text
    // editor, which takes the keys for typing, as it always has.)
    for (const auto& point : { juce::Point<float> (300, 100), { 86, 380 }, { 86, 262 }, { 550, 162 }, { 496, 180 } })
    {
        window->click (point * scale);
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), nullptr) << point.toString();
    }
}

TEST_P (EditorFocusMark, RepaintsOnlyWhereItWasAndIsAndNothingWhileItStands)
{
    open (GetParam());
    const auto scale = (float) GetParam() / 640.0f;
    // The mark, and the control itself, which the framework repaints when it gains or loses focus.
    const auto repaintArea = [&] (const char* id)
    {
        const auto area = FocusMark::areaAround (child (id)).getUnion (child (id).getBounds());
        return (area.toFloat() * scale).getSmallestIntegerContainer().expanded (1);
    };
    // Where the mark draws, with a margin inside its repaint area.
    const auto markPixels = [&] (const char* id)
    {
        return (FocusMark::areaAround (child (id)).toFloat() * scale).getSmallestIntegerContainer().reduced (2);
    };
    const auto expectRepaintWithin = [&] (juce::Rectangle<int> allowed, juce::Rectangle<int> marks, PartialRepaint& screen)
    {
        EXPECT_FALSE (screen.getPending().isEmpty());

        for (const auto& area : screen.getPending())
            EXPECT_TRUE (allowed.contains (area)) << area.toString() << " outside " << allowed.toString();

        // The window then shows the mark where it is, and none where it was.
        screen.paintFrame();
        EXPECT_TRUE (differences (screen.getScreen().getClippedImage (marks), screen.paintAll().getClippedImage (marks)).isEmpty());
    };

    PartialRepaint screen (*window);
    tick (300);   // the meters, icons and mix settle
    screen.paintFrame();

    child (ID::haunt).grabKeyboardFocus();
    screen.paintFrame();

    press (juce::KeyPress::tabKey);
    expectRepaintWithin (repaintArea (ID::haunt).getUnion (repaintArea (ID::whisper)), markPixels (ID::whisper), screen);

    tick (10);
    EXPECT_EQ (screen.pendingPixels(), 0);

    press (juce::KeyPress::tabKey);
    expectRepaintWithin (repaintArea (ID::whisper).getUnion (repaintArea (ID::seance)),
                         markPixels (ID::whisper).getUnion (markPixels (ID::seance)), screen);

    window->click ({ 300.0f * scale, 100.0f * scale });
    expectRepaintWithin (repaintArea (ID::seance), markPixels (ID::seance), screen);
}

INSTANTIATE_TEST_SUITE_P (Widths, EditorFocusMark, ::testing::Values (640, 1280));
