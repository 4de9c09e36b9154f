/*
 * Tests of the editor's mouse handling and drawing, run at window widths of 640 and 320. The
 * Pointer class sends mouse events the way the framework would. It hit-tests the editor, keeps
 * track of the component under the pointer and the one pressed, and sends enter, move, exit, down,
 * drag, up and double-click events in the target's own coordinates, repeating them to the editor
 * for the sliders it was given. The parameterised fixture opens the editor at the width under
 * test, builds a Pointer over its knobs and gain sliders, and maps points of the 640 x 540 canvas
 * to window pixels. Its tests check help-line texts, cursors, parameter values and the gestures
 * around them through ParameterWatch. The tests after it paint the wobble buttons into images and
 * compare them pixel by pixel with drawings made by the same Graphics calls.
 */
#include "support/EditorTestSupport.h"
#include "support/ParameterWatch.h"

#include <algorithm>
#include <vector>

namespace
{
    using Point = juce::Point<float>;

    // The expected texts, written out here so that a typo in the editor's copy shows.
    const juce::String dash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

    // Reads the bytes as UTF-8, so each multi-byte sequence in an expected text becomes one code
    // point and compares equal to the editor's text.
    juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    /**
        Sends mouse events the way the framework routes them: to the component under the pointer
        (found by the framework's own hit test, through the children's scale transforms), in that
        component's coordinates, then to the editor for the children it listens to (its knobs and
        gain sliders). The pressed component keeps the drags and the release.
    */
    class Pointer
    {
    public:
        // Only membership in `listenedChildren` matters: `send` looks each target up with
        // std::find, so the order of the list has no effect.
        Pointer (HollowmereEditor& e, std::vector<juce::Component*> listenedChildren)
            : editor (e), listened (std::move (listenedChildren))
        {
        }

        /** The component the framework finds under a pixel of the editor. */
        juce::Component* hit (Point pixel) { return editor.getComponentAt (pixel); }

        /** Crosses into the component under the pixel, without a move after the entry. */
        void enter (Point pixel)
        {
            // Resolved again on every call; when the component under the pixel is the same as
            // before, nothing is sent, so two enters over one child produce a single mouseEnter.
            auto* target = hit (pixel);

            if (target != over)
            {
                // The old component gets its exit before the new one gets its enter, so a text
                // cleared on exit cannot wipe out a text set on entry.
                leave();
                over = target;

                // A pixel over no component leaves `over` null and sends no enter.
                if (over != nullptr)
                    send (over, pixel, [] (juce::MouseListener& l, const juce::MouseEvent& ev) { l.mouseEnter (ev); });
            }
        }

        // An enter (only when the component changes) and then a move to the same target. The move
        // follows even straight after an entry, which is why the sidechain lamp's entry text, with
        // one blank, is replaced by its moving text, with two.
        void moveTo (Point pixel)
        {
            enter (pixel);

            if (over != nullptr)
                send (over, pixel, [] (juce::MouseListener& l, const juce::MouseEvent& ev) { l.mouseMove (ev); });
        }

        // The exit is sent at `lastPixel`, the position of the most recent event, since the
        // pointer leaves from where it last was.
        void leave()
        {
            if (over != nullptr)
                send (over, lastPixel, [] (juce::MouseListener& l, const juce::MouseEvent& ev) { l.mouseExit (ev); });

            // With `over` cleared, entering the same pixel again sends a fresh mouseEnter, which
            // the tests use to read a text as it appears on entry.
            over = nullptr;
        }

        // Moves there first, so the pressed component has had its enter and move. The down pixel,
        // buttons and click count are then stored, and every event up to the release carries them.
        void press (Point pixel, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier, int clicks = 1)
        {
            moveTo (pixel);
            // Pressing where no component is leaves `pressed` null, and the drags and the release
            // that follow are dropped.
            pressed = over;
            downPixel = pixel;
            modifiers = buttons;
            numClicks = clicks;

            if (pressed != nullptr)
                send (pressed, pixel, [] (juce::MouseListener& l, const juce::MouseEvent& ev) { l.mouseDown (ev); });
        }

        // Drags go to the pressed component wherever the pixel is, even far outside it, as when
        // the gain slider is dragged to canvas x 700.
        void dragTo (Point pixel)
        {
            if (pressed != nullptr)
                send (pressed, pixel, [] (juce::MouseListener& l, const juce::MouseEvent& ev) { l.mouseDrag (ev); });
        }

        // The up goes to the pressed component even when released elsewhere, so the component
        // decides by position, as the logo does.
        void release (Point pixel)
        {
            if (pressed == nullptr)
                return;

            send (pressed, pixel, [] (juce::MouseListener& l, const juce::MouseEvent& ev) { l.mouseUp (ev); });

            // Only the second press of `doubleClick` carries two clicks, so the double-click event
            // follows that press's up and no other.
            if (numClicks >= 2)
                send (pressed, pixel, [] (juce::MouseListener& l, const juce::MouseEvent& ev) { l.mouseDoubleClick (ev); });

            // Events sent after the release carry no buttons and count a single click.
            pressed = nullptr;
            modifiers = {};
            numClicks = 1;
        }

        // Press and release at one pixel, so the event's drag flag stays false.
        void click (Point pixel, juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier)
        {
            press (pixel, buttons);
            release (pixel);
        }

        // The target sees down, up, down, up and then mouseDoubleClick, with the second press
        // counting two clicks.
        void doubleClick (Point pixel)
        {
            click (pixel);
            press (pixel, juce::ModifierKeys::leftButtonModifier, 2);
            release (pixel);
        }

    private:
        // Builds a single MouseEvent and hands it to the target, then to the editor when the
        // target is one of the listened children.
        template <typename Handler>
        void send (juce::Component* target, Point pixel, Handler handler)
        {
            // Recorded for every event, so `leave` can send its exit at the last position.
            lastPixel = pixel;
            const auto now = juce::Time::getCurrentTime();
            // The position and the down position are both mapped from editor pixels into the
            // target's coordinates through getLocalPoint, which takes the children's transforms
            // into account. The event and down times are both now. The drag flag is set only while
            // a button is held and the pixel differs from the down pixel.
            const juce::MouseEvent ev (juce::Desktop::getInstance().getMainMouseSource(),
                                       target->getLocalPoint (&editor, pixel), modifiers,
                                       juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                       target, target, now, target->getLocalPoint (&editor, downPixel), now,
                                       numClicks, pressed != nullptr && pixel != downPixel);
            // The target gets the event first, then the editor, in the order the framework uses
            // for a component's own listeners.
            handler (*target, ev);

            // The editor itself is never sent the same event twice, even if it were in the list.
            if (target != &editor && std::find (listened.begin(), listened.end(), target) != listened.end())
                handler (editor, ev);
        }

        HollowmereEditor& editor;
        std::vector<juce::Component*> listened;
        // The component the pointer is over, or null outside every component.
        juce::Component* over = nullptr;
        // The component that got the mouseDown; it keeps every event until the release.
        juce::Component* pressed = nullptr;
        // Both are in editor pixels, not in the target's coordinates.
        Point lastPixel, downPixel;
        juce::ModifierKeys modifiers;
        int numClicks = 1;
    };

    /** Runs at the window widths 640 (uiScale 1) and 320 (uiScale 0.5). */
    class EditorInteraction : public EditorTest, public ::testing::WithParamInterface<int>
    {
    protected:
        // Opens the editor at the width under test with the canvas's 640:540 proportion, checks
        // that the meters are scaled uniformly to match, and builds the Pointer over the editor's
        // listened sliders.
        void open()
        {
            openEditor();
            // Integer arithmetic: 640 gives a height of 540, and 320 gives 320 * 540 / 640 = 270
            // exactly.
            editor->setSize (GetParam(), GetParam() * 540 / 640);
            ASSERT_EQ (child ("meters").getTransform(), juce::AffineTransform::scale (scale()));
            editor->setVisible (true);   // as a host shows it; hidden components get no mouse

            namespace ID = ParameterIDs;
            // Only these sliders pass their events on to the editor; the logo, padlock and wave
            // button receive events only themselves.
            pointer = std::make_unique<Pointer> (*editor, std::vector<juce::Component*> {
                &slider (ID::seance), &slider (ID::release), &slider (ID::wobbleFreeMs), &slider (ID::haunt),
                &slider (ID::drift), &slider (ID::warp), &slider (ID::whisper), &slider (ID::dryWet),
                &slider (ID::inputGain), &slider (ID::scGain), &slider (ID::outputGain) });
        }

        // The Pointer holds references to the editor and to its children, so it is destroyed
        // before the base class tears the editor down.
        void TearDown() override
        {
            pointer.reset();
            EditorTest::TearDown();
        }

        /** A point of the 640 x 540 canvas in window pixels. */
        Point px (float x, float y) const { return { x * scale(), y * scale() }; }
        // The child's bounds are taken as canvas units and mapped through px: a centre of (100,
        // 50) is the pixel (50, 25) at width 320.
        Point centreOf (juce::Component& c) const
        {
            const auto centre = c.getBounds().getCentre();
            return px ((float) centre.x, (float) centre.y);
        }

        // 1 at width 640 and 0.5 at width 320.
        float scale() const { return (float) GetParam() / 640.0f; }
        juce::String help() { return helpLine().getText(); }
        juce::MouseCursor cursor() { return editor->getMouseCursor(); }
        // The processor's parameter with that id, used for ParameterWatch and for direct
        // normalised changes.
        juce::AudioProcessorParameter& parameter (const char* id) { return *processor.apvts.getParameter (id); }

        /** Freeze on and one tick, so the wobble buttons take clicks. */
        void freezeOn()
        {
            // The padlock test shows the need for the tick: before it, with Freeze at 0, a click
            // at the padlock's centre lands on the wobble-rate knob.
            setParameter (ParameterIDs::seance, 0.5f);
            tick();
        }

        std::unique_ptr<Pointer> pointer;
    };

    // Cursor values for comparing with getMouseCursor.
    juce::MouseCursor pointingHand() { return juce::MouseCursor::PointingHandCursor; }
    juce::MouseCursor arrow() { return juce::MouseCursor::NormalCursor; }

    /** The largest difference of any channel of any pixel; the images have one size. */
    int largestDifference (const juce::Image& a, const juce::Image& b)
    {
        // Alpha is compared as well as colour, so a stroke drawn where nothing should be counts. 0
        // means identical; the padlock test allows 1 for rounding.
        int largest = 0;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y);
                const auto q = b.getPixelAt (x, y);
                for (const auto difference : { p.getAlpha() - q.getAlpha(), p.getRed() - q.getRed(),
                                               p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                    largest = juce::jmax (largest, std::abs (difference));
            }
        }

        return largest;
    }

    template <typename Draw>
    juce::Image picture (int width, int height, Draw draw)
    {
        // Cleared to transparent, so a paint call that draws nothing equals `picture` with an
        // empty drawing.
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        draw (g);
        return image;
    }

    // Converts a real value into the parameter's 0..1 range before setting it, so release 2.0
    // means the same step whatever the parameter's range.
    void setReal (HollowmereProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
}

// At both widths, each knob and gain slider sets its own help text on entry, keeps it while the
// pointer moves over it, and clears it when the pointer moves back onto the editor.
TEST_P (EditorInteraction, TheHelpLineFollowsThePointerOverEveryKnobAndGainSlider)
{
    setParameter (ParameterIDs::source, 1.0f);   // the SC gain slider is shown
    open();
    namespace ID = ParameterIDs;

    // A spot at the origin stands for the centre of the child's bounds; only the Freeze dial gives
    // an explicit point.
    const struct
    {
        juce::Component* child;
        const char* text;
        bool freeMode;
        Point spot;   // on the canvas; the Freeze dial's centre is the small knob's
    } cases[] = {
        { &slider (ID::haunt), "Haunt \xe2\x80\x94 morphs the live signal toward the captured nimbre spectrum", false, {} },
        { &slider (ID::whisper), "Whisper \xe2\x80\x94 Transfer the nimbre\xe2\x80\x99s spectral character onto the live signal", false, {} },
        { &slider (ID::seance), "Freeze \xe2\x80\x94 scrub and freeze spectral history (one bar)", false, { 275.0f, 340.0f } },
        { &slider (ID::release), "Autoscrub \xe2\x80\x94 tempo-synced wobble: left=fast (1/64 bar) \xe2\x86\x92 right=slow (1/1 bar)", false, {} },
        { &slider (ID::wobbleFreeMs), "Autoscrub FREE \xe2\x80\x94 stepless wobble rate in milliseconds (lock icon to switch back to sync)", true, {} },
        { &slider (ID::drift), "Drift \xe2\x80\x94 smear the nimbre spectrum into an atmospheric wash", false, {} },
        { &slider (ID::warp), "Warp \xe2\x80\x94 saturate the nimbre spectrum before blending", false, {} },
        { &slider (ID::dryWet), "Dry/Wet \xe2\x80\x94 mix between dry input and processed nimbre signal", false, {} },
        { &slider (ID::inputGain), "Input Gain \xe2\x80\x94 adjust input level (dB)", false, {} },
        { &slider (ID::scGain), "SC Gain \xe2\x80\x94 adjust sidechain level (dB)", false, {} },
        { &slider (ID::outputGain), "Output Gain \xe2\x80\x94 adjust output level (dB)", false, {} },
    };

    // A canvas point over the editor itself (asserted below), where no child sets a text.
    const auto background = px (300.0f, 240.0f);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // The FREE rate case runs in free mode and every other case in sync mode, and the tick
        // lets the editor follow the mode before the hit test.
        setParameter (ParameterIDs::wobbleMode, c.freeMode ? 1.0f : 0.0f);
        tick();

        pointer->moveTo (background);
        ASSERT_EQ (pointer->hit (background), editor.get());
        EXPECT_EQ (help(), "");

        // Entering sets the text; moving over the child keeps it; leaving clears it.
        const auto inside = c.spot.isOrigin() ? centreOf (*c.child) : px (c.spot.x, c.spot.y);
        // The case is only meaningful if the framework's hit test finds this child at the spot.
        ASSERT_EQ (pointer->hit (inside), c.child);
        pointer->moveTo (inside);
        EXPECT_EQ (help(), utf8 (c.text));
        // A second point inside the same child sends only a move, no enter.
        pointer->moveTo (inside + Point (2.0f, 1.0f));
        EXPECT_EQ (help(), utf8 (c.text));

        pointer->moveTo (background);
        EXPECT_EQ (help(), "");
        // A second move over the background sends neither exit nor enter, so the cleared text must
        // stay cleared.
        pointer->moveTo (background + Point (5.0f, 5.0f));
        EXPECT_EQ (help(), "");
    }

    // The texts carry the em dash as its own code point, not as its three UTF-8 bytes.
    EXPECT_TRUE (dash.length() == 1 && dash[0] == 0x2014);
    pointer->moveTo (centreOf (slider (ID::haunt)));
    // "Haunt" is five characters and a blank, so the dash is at index 6 only if it counts as a
    // single character.
    EXPECT_EQ (help().indexOfChar (0x2014), 6);
}

// The lamp, the caption and the row's end all belong to the editor itself (asserted), so the
// editor's own mouse handlers choose the text and cursor by position.
TEST_P (EditorInteraction, TheSidechainRowTexts)
{
    open();
    const auto lamp = px (495.0f, 179.0f);
    const auto caption = px (512.0f, 184.0f);
    const auto rowEnd = px (604.0f, 180.0f);   // in the row, right of the SC gain slider
    const auto elsewhere = px (300.0f, 100.0f);

    // Shown over both the lamp and the caption, with a pointing hand; the rest of the row has its
    // own text and the arrow.
    const juce::String offText = "Sidechain OFF " + dash + " Click to enable (connect a sidechain source in your DAW)";

    for (auto* spot : { &lamp, &caption, &rowEnd })
        ASSERT_EQ (pointer->hit (*spot), editor.get());

    // Sidechain off.
    pointer->moveTo (lamp);
    EXPECT_EQ (help(), offText);
    EXPECT_EQ (cursor(), pointingHand());
    pointer->moveTo (rowEnd);
    EXPECT_EQ (help(), "Sidechain inactive " + dash + utf8 (" click the radio switch or \xe2\x80\x98SC\xe2\x80\x99 label to enable"));
    EXPECT_EQ (cursor(), arrow());
    pointer->moveTo (caption);
    EXPECT_EQ (help(), offText);
    EXPECT_EQ (cursor(), pointingHand());
    pointer->moveTo (elsewhere);
    EXPECT_EQ (help(), "");
    EXPECT_EQ (cursor(), arrow());

    // Entering the window over the lamp or caption.
    pointer->leave();
    // Entering alone, with no move after it, already sets the text over the caption.
    pointer->enter (caption);
    EXPECT_EQ (help(), offText);
    pointer->leave();
    EXPECT_EQ (help(), "");

    // The flag is set on the processor's feeds directly; the tick lets the editor read it, and it
    // then selects the sidechain (asserted).
    processor.feeds.sidechainActive = true;   // a sidechain arrives and is selected
    tick();
    ASSERT_TRUE (meters().isSidechainSelected());
    pointer->enter (lamp);
    EXPECT_EQ (help(), "Sidechain ON " + dash + " Click to disable");   // one blank on entering
    pointer->moveTo (lamp + Point (1.0f, 0.0f));
    EXPECT_EQ (help(), "Sidechain ON  " + dash + " Click to disable");  // two blanks while moving
    pointer->moveTo (rowEnd);
    EXPECT_EQ (help(), "Sidechain active " + dash + utf8 (" click the radio switch or \xe2\x80\x98SC\xe2\x80\x99 label to disable"));

    // Entering the window elsewhere leaves the text as it was.
    helpLine().setText ("kept", juce::dontSendNotification);
    // Calls the editor's handler directly, not through Pointer, with an event away from the row;
    // mouseEventOn builds the event.
    editor->mouseEnter (mouseEventOn (*editor, elsewhere));
    EXPECT_EQ (help(), "kept");
}

TEST_P (EditorInteraction, ClickingTheLampOrCaptionSwitchesTheSidechain)
{
    open();
    // Records each value the source parameter takes and the gestures around it.
    ParameterWatch source (parameter (ParameterIDs::source));
    const auto selected = [this] { return meters().isSidechainSelected(); };
    auto& scGain = slider (ParameterIDs::scGain);

    // At half size the lamp's logical (492, 176) is the pixel (246, 88).
    const auto lamp = GetParam() == 320 ? Point (246.0f, 88.0f) : px (492.0f, 176.0f);
    const auto caption = px (515.0f, 185.0f);

    // One click raises the source to 1 with two counted gestures, and the later click on the
    // caption brings the count to 4, so each click adds two.
    pointer->click (lamp);
    EXPECT_TRUE (selected());
    EXPECT_EQ (realValue (ParameterIDs::source), 1.0f);
    EXPECT_EQ (source.values, std::vector<float> { 1.0f });
    EXPECT_EQ (source.gestures, 2);
    EXPECT_TRUE (source.allChangesInsideGestures());
    EXPECT_TRUE (scGain.isVisible());

    // The click is no change of the bus: a tick without a sidechain leaves the choice alone.
    tick();
    EXPECT_TRUE (selected());

    pointer->moveTo (lamp + Point (1.0f, 1.0f));
    EXPECT_EQ (help(), "Sidechain ON  " + dash + " Click to disable");

    // Host automation of the source changes neither the lamp nor the slider.
    setParameter (ParameterIDs::source, 0.0f);
    tick (2);
    EXPECT_TRUE (selected());
    EXPECT_TRUE (scGain.isVisible());

    // The caption switches like the lamp: the selection goes off, the source drops to 0 and the SC
    // gain slider is hidden.
    pointer->click (caption);
    EXPECT_FALSE (selected());
    EXPECT_EQ (source.values.back(), 0.0f);
    EXPECT_FALSE (scGain.isVisible());

    setParameter (ParameterIDs::source, 1.0f);
    tick (2);
    EXPECT_FALSE (selected());
    EXPECT_FALSE (scGain.isVisible());

    // A sidechain appearing takes over again, and so does its disappearing.
    processor.feeds.sidechainActive = true;
    tick();
    EXPECT_TRUE (selected());
    EXPECT_TRUE (scGain.isVisible());
    processor.feeds.sidechainActive = false;
    tick();
    EXPECT_FALSE (selected());
    // Following the bus back sets the source parameter to 0 as well, not only the lamp.
    EXPECT_EQ (realValue (ParameterIDs::source), 0.0f);
    EXPECT_FALSE (scGain.isVisible());

    // Following the bus is no gesture of the user's: only the two clicks made gestures.
    EXPECT_EQ (source.gestures, 4);

    // Any button switches; a click beside the caption does not.
    pointer->click (lamp, juce::ModifierKeys::rightButtonModifier);
    EXPECT_TRUE (selected());
    // Canvas x 488 is just left of the lamp's 492, so this click misses both lamp and caption and
    // the selection stays on.
    pointer->click (px (488.0f, 180.0f));
    EXPECT_TRUE (selected());
}

// The `light` helper raises all three clip flags and ticks, so every lamp is latched at its
// first-tick fade before each check.
TEST_P (EditorInteraction, AClickOnAClipLampClearsIt)
{
    open();
    const auto& latched = meters().getClipLatches();
    const auto& fade = meters().getClipFades();
    // 1 - 0.015 = 0.985.
    const auto lit = 1.0f - 0.015f;   // a clip's first tick
    const auto light = [this]
    {
        for (auto* clipped : { &processor.feeds.inputClipped, &processor.feeds.sidechainClipped, &processor.feeds.outputClipped })
            *clipped = true;

        tick();
    };

    light();
    const auto lamp = px (600.0f, 195.0f);
    ASSERT_EQ (pointer->hit (lamp), editor.get());
    pointer->click (lamp);
    // The click at (600, 195) clears entry 2 only; entries 0 and 1 stay latched at 0.985.
    EXPECT_FALSE (latched[2]);
    EXPECT_EQ (fade[2], 0.0f);
    EXPECT_TRUE (latched[0] && latched[1]);
    EXPECT_EQ (fade[0], lit);

    // One unit to the left is the output gain slider: its press reaches the editor, which
    // leaves the lamp alone.
    light();
    const auto gainSlider = px (595.0f, 195.0f);
    ASSERT_EQ (pointer->hit (gainSlider), &slider (ParameterIDs::outputGain));
    // The press goes to the slider and then to the editor as a listened child; the editor does not
    // treat that as a click on the lamp.
    pointer->click (gainSlider);
    EXPECT_TRUE (latched[2]);
    EXPECT_EQ (fade[2], lit);

    // Any button clears; the timer does not relight a cleared lamp without a new clip.
    pointer->click (px (611.0f, 155.0f), juce::ModifierKeys::rightButtonModifier);
    EXPECT_FALSE (latched[0]);
    EXPECT_EQ (fade[0], 0.0f);
    tick();
    EXPECT_EQ (fade[0], 0.0f);
}

// Nothing happens on the press; the panel opens when the release is inside the logo area. The
// release reaches the logo even from (200, 60), and there it is ignored because the position is
// outside.
TEST_P (EditorInteraction, TheLogoOpensTheAboutPanelOnAReleaseInside)
{
    open();
    auto& logoArea = child ("logo");
    auto& about = child ("about");
    const auto logo = px (60.0f, 60.0f);
    ASSERT_EQ (pointer->hit (logo), &logoArea);
    EXPECT_EQ (logoArea.getMouseCursor(), pointingHand());

    pointer->press (logo);
    EXPECT_FALSE (about.isVisible());   // nothing on the press
    pointer->release (px (200.0f, 60.0f));
    EXPECT_FALSE (about.isVisible());

    pointer->press (logo);
    pointer->release (px (127.0f, 123.0f));
    EXPECT_TRUE (about.isVisible());
    // Second from the top of the editor's children, so the hit test finds the panel in front of
    // the logo and the knobs.
    EXPECT_EQ (editor->getIndexOfChildComponent (&about), editor->getNumChildComponents() - 2);

    // The panel is in front of every control.
    EXPECT_EQ (pointer->hit (logo), &about);
    EXPECT_EQ (pointer->hit (centreOf (slider (ParameterIDs::haunt))), &about);
}

TEST_P (EditorInteraction, ThePadlockSwitchesBetweenSyncAndFree)
{
    open();
    ParameterWatch mode (parameter (ParameterIDs::wobbleMode));
    auto& padlock = child (ParameterIDs::wobbleMode);
    const auto spot = centreOf (padlock);

    // With Freeze at 0 the padlock takes no clicks: they land on the wobble-rate knob.
    tick();
    // At Freeze 0 the padlock is hidden from the hit test, so the click goes to the rate knob and
    // the mode records no value.
    EXPECT_EQ (pointer->hit (spot), &slider (ParameterIDs::release));
    pointer->click (spot);
    EXPECT_TRUE (mode.values.empty());

    // Sync with the rate on its first step: invisible, but it switches to Free.
    freezeOn();
    ASSERT_EQ (pointer->hit (spot), &padlock);
    pointer->moveTo (spot);
    EXPECT_EQ (help(), "Wobble SYNC mode " + dash + " tempo-synced divisions, click to switch to free rate");
    EXPECT_EQ (padlock.getMouseCursor(), pointingHand());

    // One click stores a single value of 1 and counts two gestures.
    pointer->click (spot);
    EXPECT_EQ (realValue (ParameterIDs::wobbleMode), 1.0f);
    EXPECT_EQ (mode.values, std::vector<float> { 1.0f });
    EXPECT_EQ (mode.gestures, 2);

    // The pointer stays over the padlock: the text follows the new mode at once.
    EXPECT_EQ (help(), "Wobble FREE mode " + dash + " stepless ms rate, click to switch to tempo sync");

    // Leaving clears the text, and entering again shows the FREE text, so the text follows the
    // stored mode rather than a one-time update.
    pointer->leave();
    EXPECT_EQ (help(), "");
    pointer->moveTo (spot);
    EXPECT_EQ (help(), "Wobble FREE mode " + dash + " stepless ms rate, click to switch to tempo sync");

    pointer->click (spot);
    EXPECT_EQ (realValue (ParameterIDs::wobbleMode), 0.0f);
    EXPECT_EQ (help(), "Wobble SYNC mode " + dash + " tempo-synced divisions, click to switch to free rate");
    // Two clicks, two values, each one made inside a gesture.
    EXPECT_EQ (mode.values, (std::vector<float> { 1.0f, 0.0f }));
    EXPECT_TRUE (mode.allChangesInsideGestures());
}

TEST_P (EditorInteraction, TheWaveButtonCyclesTheShape)
{
    open();
    ParameterWatch shape (parameter (ParameterIDs::wobbleShape));
    auto& wave = child (ParameterIDs::wobbleShape);
    const auto spot = centreOf (wave);

    // With Freeze at 0 the button takes no clicks.
    setParameter (ParameterIDs::release, 3.0f);
    tick();
    EXPECT_NE (pointer->hit (spot), &wave);

    // With the rate on its first step it shows no text and ignores clicks.
    setParameter (ParameterIDs::release, 0.0f);
    // Rate step 0 with Freeze on: the button is hit, but it leaves the help text alone, keeps the
    // arrow cursor and stores no value on a click.
    freezeOn();
    ASSERT_EQ (pointer->hit (spot), &wave);
    helpLine().setText ("kept", juce::dontSendNotification);
    pointer->moveTo (spot);
    EXPECT_EQ (help(), "kept");
    EXPECT_EQ (wave.getMouseCursor(), arrow());
    pointer->click (spot);
    EXPECT_TRUE (shape.values.empty());
    pointer->leave();

    // Rate step 3 makes the button active, and shape 2 is the last of three. The watch is emptied
    // afterwards so that only the clicks' changes are counted.
    setParameter (ParameterIDs::release, 3.0f);
    setParameter (ParameterIDs::wobbleShape, 2.0f);
    shape.values.clear();
    shape.insideGesture.clear();

    // Cycling from the last shape wraps around to shape 0.
    pointer->click (spot);
    EXPECT_EQ (realValue (ParameterIDs::wobbleShape), 0.0f);
    // Leaving and entering again reads the text as it appears on entry: shape 0 is "Triangle
    // (2-way)" and shape 1 "Saw forward".
    pointer->leave();
    pointer->moveTo (spot);
    EXPECT_EQ (help(), "LFO shape: Triangle (2-way) " + dash + " click to cycle");
    EXPECT_EQ (wave.getMouseCursor(), pointingHand());

    pointer->click (spot);
    pointer->leave();
    pointer->moveTo (spot);
    EXPECT_EQ (help(), "LFO shape: Saw forward " + dash + " click to cycle");

    // The pointer stays over the button: the text names the new shape at once.
    pointer->click (spot);
    EXPECT_EQ (help(), "LFO shape: Saw backward " + dash + " click to cycle");

    pointer->click (spot);
    // Normalised values of the three shapes, 0, 0.5 and 1, with the wrap back to 0. Four clicks
    // make eight gestures.
    EXPECT_EQ (shape.values, (std::vector<float> { 0.0f, 0.5f, 1.0f, 0.0f }));
    EXPECT_EQ (shape.gestures, 8);
    EXPECT_TRUE (shape.allChangesInsideGestures());
}

TEST_P (EditorInteraction, DraggingAGainSliderSetsItsGainAndADoubleClickResetsIt)
{
    open();
    auto& gainSlider = slider (ParameterIDs::inputGain);
    ParameterWatch gain (parameter (ParameterIDs::inputGain));

    // A canvas point near the left of the input gain slider, confirmed by the hit test.
    const auto left = px (520.0f, 162.0f);
    ASSERT_EQ (pointer->hit (left), &gainSlider);

    pointer->press (left);
    // Dragging 40 canvas units to the right sets a gain strictly between the -24 and 12 checked
    // below.
    pointer->dragTo (px (560.0f, 162.0f));
    const auto midway = realValue (ParameterIDs::inputGain);
    EXPECT_GT (midway, -24.0f);
    EXPECT_LT (midway, 12.0f);
    EXPECT_FLOAT_EQ ((float) gainSlider.getValue(), midway);   // the marker is drawn from this value

    // The drag goes far past the slider's right end and is clamped at 12 dB.
    pointer->dragTo (px (700.0f, 162.0f));
    pointer->release (px (700.0f, 162.0f));
    EXPECT_EQ (realValue (ParameterIDs::inputGain), 12.0f);
    EXPECT_EQ (gainSlider.getValue(), 12.0);
    EXPECT_GT (gain.gestures, 0);

    // A double-click inside the slider resets it to 0 dB, and every change on the way happens
    // inside a gesture.
    pointer->doubleClick (px (530.0f, 162.0f));
    EXPECT_EQ (realValue (ParameterIDs::inputGain), 0.0f);
    EXPECT_EQ (gainSlider.getValue(), 0.0);
    EXPECT_TRUE (gain.allChangesInsideGestures());
}

// Each knob, moved to 0.9 first, returns to its default on a double-click, and the change happens
// inside a gesture.
TEST_P (EditorInteraction, ADoubleClickResetsEveryKnobInsideAGesture)
{
    open();
    const struct
    {
        const char* id;
        Point spot;   // on the canvas; the Freeze dial's centre is the small knob's
    } knobs[] {
        { ParameterIDs::haunt, {} }, { ParameterIDs::whisper, {} }, { ParameterIDs::seance, { 275.0f, 340.0f } },
        { ParameterIDs::drift, {} }, { ParameterIDs::warp, {} }, { ParameterIDs::dryWet, {} },
        { ParameterIDs::release, {} }, { ParameterIDs::outputGain, {} }
    };

    for (const auto& [id, canvasSpot] : knobs)
    {
        SCOPED_TRACE (id);
        auto& p = parameter (id);
        // Set before the watch is created, so only the reset's changes are recorded.
        p.setValueNotifyingHost (0.9f);
        ParameterWatch watch (p);
        auto& knob = slider (id);
        const auto spot = canvasSpot.isOrigin() ? centreOf (knob) : px (canvasSpot.x, canvasSpot.y);
        ASSERT_EQ (pointer->hit (spot), &knob);

        pointer->doubleClick (spot);
        // The comparison is on the normalised value, within 1e-6.
        EXPECT_NEAR (p.getValue(), p.getDefaultValue(), 1.0e-6f);
        EXPECT_FALSE (watch.values.empty());
        EXPECT_GT (watch.gestures, 0);
        EXPECT_TRUE (watch.allChangesInsideGestures());
    }
}

// Every EditorInteraction test runs at width 640 (scale 1) and at width 320 (scale 0.5).
INSTANTIATE_TEST_SUITE_P (Scales, EditorInteraction, ::testing::Values (640, 320));

// The buttons here are built without an editor, so there is no help line: entering leaves the
// arrow cursor, yet a mouseDown still switches the mode from 0 to 1 and the shape from 0 to 1. The
// values are read back as raw values.
TEST (EditorWobbleButtons, WithoutAHelpLineTheyIgnoreHoverButStillClick)
{
    HollowmereProcessor processor;
    HollowmereEditor::WobbleSyncFreeButton padlock (processor);
    HollowmereEditor::WobbleShapeButton wave (processor);
    // Rate step 2, since at step 0 the wave button ignores clicks.
    setReal (processor, ParameterIDs::release, 2.0f);

    for (auto* button : { static_cast<juce::Component*> (&padlock), static_cast<juce::Component*> (&wave) })
    {
        const auto ev = mouseEventOn (*button, {});
        button->mouseEnter (ev);
        EXPECT_EQ (button->getMouseCursor(), arrow());
        button->mouseExit (ev);
        button->mouseDown (ev);
    }

    EXPECT_EQ (processor.apvts.getRawParameterValue (ParameterIDs::wobbleMode)->load(), 1.0f);
    EXPECT_EQ (processor.apvts.getRawParameterValue (ParameterIDs::wobbleShape)->load(), 1.0f);
}

TEST (EditorWobbleButtons, ThePadlockIsDrawnClosedInSyncAndOpenInFree)
{
    HollowmereProcessor processor;
    HollowmereEditor::WobbleSyncFreeButton padlock (processor);
    // The body is 10.92 wide, centred in 14 pixels: (14 - 10.92) / 2 = 1.54, so the shackle's
    // centre is x = 7. Its centre y is 9.3 - 0.45 x 3.4944 = 7.72752, and its vertical radius
    // 3.14496 is 0.9 x 3.4944.
    padlock.setSize (14, 15);

    // The drawing at 14 x 15: shackle radius 0.32 x 10.92 = 3.4944, centre 0.45 radii above the body.
    const auto expected = [] (bool free)
    {
        return picture (14, 15, [free] (juce::Graphics& g)
        {
            const juce::Colour colour (free ? 0xffff3d7fu : 0xffbb7799u);
            g.setColour (colour);
            g.fillRoundedRectangle (1.54f, 9.3f, 10.92f, 7.5f, 2.0f);
            g.setColour (juce::Colour (0xff180e28));
            g.fillEllipse (5.3f, 10.425f, 3.4f, 3.0f);
            juce::Path shackle;
            // The arc runs from 1.5 pi to 2.5 pi when closed and only to 2.17 pi when free, which
            // leaves the right leg off.
            shackle.addCentredArc (7.0f, 7.72752f, 3.4944f, 3.14496f, 0.0f, 1.5f * juce::MathConstants<float>::pi,
                                   (free ? 2.17f : 2.5f) * juce::MathConstants<float>::pi, true);
            g.setColour (colour);
            g.strokePath (shackle, juce::PathStrokeType (2.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        });
    };
    const auto drawn = [&padlock] { return picture (14, 15, [&padlock] (juce::Graphics& g) { padlock.paint (g); }); };
    // Expected for sync on rate step 0, where the padlock draws nothing.
    const auto blank = picture (14, 15, [] (juce::Graphics&) {});

    // Sync on step 0 is blank; free on step 0, sync on step 2 and free on step 7 all draw the
    // lock.
    const struct { float release; bool free; } cases[] = { { 0.0f, false }, { 0.0f, true }, { 2.0f, false }, { 7.0f, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.release) + (c.free ? " free" : " sync"));
        setReal (processor, ParameterIDs::release, c.release);
        setReal (processor, ParameterIDs::wobbleMode, c.free ? 1.0f : 0.0f);
        const auto image = drawn();

        // Sync on the first rate step: nothing at all.
        EXPECT_LE (largestDifference (image, c.release == 0.0f && ! c.free ? blank : expected (c.free)), 1);

        // The right leg of the shackle reaches the body only when closed.
        if (c.release > 0.0f || c.free)
        {
            // The pixel (10, 7) lies on the shackle's right leg: opaque in the sync colour when
            // the lock is closed and fully transparent when it is free.
            EXPECT_EQ (image.getPixelAt (10, 7).getARGB(), c.free ? 0u : 0xffbb7799u);
        }
    }
}

// At rate step 0 the wave button draws nothing. At step 3 it draws, for each shape index, a
// rounded box and a polyline, and these must match exactly, with no tolerance.
TEST (EditorWobbleButtons, TheWaveButtonDrawsTheShapeItCycles)
{
    HollowmereProcessor processor;
    HollowmereEditor::WobbleShapeButton wave (processor);
    wave.setSize (22, 12);

    using Corner = juce::Point<float>;
    // Corners in the button's 22 x 12 pixels, indexed by shape: 0 zigzags about the middle line y
    // = 6, 1 falls and then jumps back up, 2 rises and then drops back down.
    const std::vector<Corner> shapes[] = {
        { { 4.0f, 6.0f }, { 5.5f, 3.0f }, { 11.0f, 6.0f }, { 16.5f, 9.0f }, { 18.0f, 6.0f } },
        { { 4.0f, 3.0f }, { 16.0f, 9.0f }, { 16.0f, 3.0f } },
        { { 4.0f, 9.0f }, { 16.0f, 3.0f }, { 16.0f, 9.0f } },
    };

    const auto drawn = [&wave] { return picture (22, 12, [&wave] (juce::Graphics& g) { wave.paint (g); }); };

    setReal (processor, ParameterIDs::release, 0.0f);
    EXPECT_EQ (largestDifference (drawn(), picture (22, 12, [] (juce::Graphics&) {})), 0);

    setReal (processor, ParameterIDs::release, 3.0f);

    for (int index = 0; index < 3; ++index)
    {
        SCOPED_TRACE (index);
        setReal (processor, ParameterIDs::wobbleShape, (float) index);
        const auto expected = picture (22, 12, [&shapes, index] (juce::Graphics& g)
        {
            g.setColour (juce::Colour (0xd92a1a3a));
            g.fillRoundedRectangle (0.0f, 0.0f, 22.0f, 12.0f, 3.0f);
            g.setColour (juce::Colour (0x80ff3d7f));
            g.drawRoundedRectangle (0.5f, 0.5f, 21.0f, 11.0f, 3.0f, 1.0f);
            juce::Path path;
            path.startNewSubPath (shapes[index].front());

            for (size_t k = 1; k < shapes[index].size(); ++k)
                path.lineTo (shapes[index][k]);

            g.setColour (juce::Colour (0xffff3d7f));
            // Mitered joins and butt ends at width 1.4; any other stroke type would change the
            // edge pixels and fail the exact comparison.
            g.strokePath (path, juce::PathStrokeType (1.4f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
        });

        EXPECT_EQ (largestDifference (drawn(), expected), 0);
    }
}
