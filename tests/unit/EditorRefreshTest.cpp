#include "support/EditorTestSupport.h"

#include <cmath>

namespace
{
    /** The framework keeps a component's opacity in 1/255 steps. */
    float storedAlpha (float alpha)
    {
        return (float) juce::roundToInt (alpha * 255.0) / 255.0f;
    }

    struct ParameterChangeCounter final : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            ++changes;
            lastIndex = index;
            lastValue = value;
        }

        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

        int changes = 0, gestures = 0, lastIndex = -1;
        float lastValue = -1.0f;
    };
}

TEST_F (EditorTest, MetersHoldPeaksAndFall)
{
    openEditor();
    auto& feeds = processor.feeds;
    const auto& levels = meters().getLevels();
    const auto& peakHolds = meters().getPeaks();
    const float peaks[] = { 0.8f, 0.7f, 0.6f, 0.5f, 0.4f, 0.3f };
    feeds.inputPeak[0] = peaks[0];
    feeds.inputPeak[1] = peaks[1];
    feeds.sidechainPeak[0] = peaks[2];
    feeds.sidechainPeak[1] = peaks[3];
    feeds.outputPeak[0] = peaks[4];
    feeds.outputPeak[1] = peaks[5];
    tick();

    for (size_t c = 0; c < 6; ++c)
    {
        EXPECT_EQ (levels[c], peaks[c]) << c;
        EXPECT_EQ (peakHolds[c], peaks[c]) << c;
    }

    // Silence: the level falls 15 % per tick, the peak hold 10 %.
    for (auto& p : feeds.inputPeak)
        p = 0.0f;

    tick();
    EXPECT_EQ (levels[0], 0.8f * 0.85f);
    EXPECT_EQ (peakHolds[0], 0.8f * 0.9f);
    EXPECT_EQ (levels[2], 0.6f * 0.85f);     // its peak did not rise above the level
    tick();
    EXPECT_EQ (levels[0], 0.8f * 0.85f * 0.85f);
    EXPECT_EQ (peakHolds[0], 0.8f * 0.9f * 0.9f);

    // A steady peak equal to the shown level: the level falls 15 % below it, then jumps back.
    EXPECT_EQ (levels[2], 0.6f);

    // A peak just below the shown level: the level drops below it for one tick, then recovers.
    feeds.sidechainPeak[0] = 0.58f;
    tick();
    EXPECT_EQ (levels[2], 0.6f * 0.85f);
    tick();
    EXPECT_EQ (levels[2], 0.58f);
}

TEST_F (EditorTest, ClipLampsLightFadeToAQuarterAndHold)
{
    openEditor();
    auto& feeds = processor.feeds;
    const auto& latched = meters().getClipLatches();
    const auto& fade = meters().getClipFades();
    feeds.outputClipped = true;
    tick();

    EXPECT_FALSE (feeds.outputClipped.load());   // taken by the editor
    EXPECT_TRUE (latched[2]);
    EXPECT_EQ (fade[2], 1.0f - 0.015f);
    EXPECT_FALSE (latched[0]);
    EXPECT_EQ (fade[0], 0.0f);
    EXPECT_EQ (fade[1], 0.0f);

    // Full to a quarter in 50 ticks (the last step lands on the floor within float rounding).
    tick (49);
    EXPECT_NEAR (fade[2], 0.25f, 1.0e-5f);
    tick();
    EXPECT_EQ (fade[2], 0.25f);
    tick (200);
    EXPECT_EQ (fade[2], 0.25f);
    EXPECT_TRUE (latched[2]);

    // A new clip lights the lamp again; the other latches work alike.
    feeds.outputClipped = true;
    feeds.inputClipped = true;
    feeds.sidechainClipped = true;
    tick();

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE (latched[i]) << i;
        EXPECT_EQ (fade[i], 1.0f - 0.015f) << i;
    }
}

TEST_F (EditorTest, IconActivityAndFlashes)
{
    setParameter (ParameterIDs::haunt, 0.5f);
    setParameter (ParameterIDs::warp, 0.0f);
    openEditor();
    const auto& activities = icons().getActivities();
    const auto& flashes = icons().getFlashes();

    tick();
    EXPECT_EQ (activities[0], 0.3f + (1.0f - 0.3f) * 0.15f);
    EXPECT_EQ (activities[4], 0.3f);

    tick (100);
    EXPECT_NEAR (activities[0], 1.0f, 1.0e-5f);

    setParameter (ParameterIDs::haunt, 0.0f);   // also flashes the haunt icon
    EXPECT_EQ (flashes[0], 1.0f);
    tick();
    EXPECT_LT (activities[0], 1.0f);

    int ticks = 1;

    while (flashes[0] > 0.0f && ticks < 100)
    {
        tick();
        ++ticks;
    }

    EXPECT_EQ (ticks, 17);
    EXPECT_EQ (flashes[0], 0.0f);

    tick (100);
    EXPECT_NEAR (activities[0], 0.3f, 1.0e-5f);
}

TEST_F (EditorTest, DryWetIsSmoothed)
{
    setParameter (ParameterIDs::dryWet, 1.0f);
    openEditor();
    const auto& spectrum = child<SpectrumView> ("spectrum");
    tick();
    EXPECT_EQ (spectrum.getPicture().mix, 0.08f);
    tick();
    EXPECT_EQ (spectrum.getPicture().mix, 0.08f + (1.0f - 0.08f) * 0.08f);
}

namespace
{
    struct WobbleCase
    {
        float seance;
        bool free;
    };

    class EditorWobbleControls : public EditorTest, public ::testing::WithParamInterface<WobbleCase> {};
}

TEST_P (EditorWobbleControls, FollowFreezeAndMode)
{
    const auto [seance, free] = GetParam();
    const auto on = seance > 0.0f;
    setParameter (ParameterIDs::seance, seance);
    setParameter (ParameterIDs::wobbleMode, free ? 1.0f : 0.0f);
    openEditor();

    // Until the first tick the sync knob shows whatever the mode.
    EXPECT_TRUE (slider (ParameterIDs::release).isVisible());
    EXPECT_FALSE (slider (ParameterIDs::wobbleFreeMs).isVisible());

    for (int ticks = 1; ticks <= 3; ++ticks)
    {
        tick();
        SCOPED_TRACE (ticks);

        EXPECT_EQ (slider (ParameterIDs::release).isVisible(), ! free);
        EXPECT_EQ (slider (ParameterIDs::release).isEnabled(), on && ! free);
        EXPECT_EQ (slider (ParameterIDs::wobbleFreeMs).isVisible(), free);
        EXPECT_EQ (slider (ParameterIDs::wobbleFreeMs).isEnabled(), on && free);

        const auto activity = icons().getActivities()[2];
        EXPECT_EQ (slider (ParameterIDs::release).getAlpha(), storedAlpha (activity));
        EXPECT_EQ (slider (ParameterIDs::wobbleFreeMs).getAlpha(), storedAlpha (activity));

        for (auto* button : { &child (ParameterIDs::wobbleShape), &child (ParameterIDs::wobbleMode) })
        {
            EXPECT_EQ (button->isEnabled(), on);
            bool self = ! on, children = true;
            button->getInterceptsMouseClicks (self, children);
            EXPECT_EQ (self, on);
            EXPECT_FALSE (children);
            EXPECT_EQ (button->getAlpha(), storedAlpha (std::max ((activity - 0.3f) / 0.7f, 0.0f)));
        }
    }

    // Off, the small knob sits at 30 % and the buttons are invisible; on, both fade in.
    if (! on)
    {
        EXPECT_EQ (slider (ParameterIDs::release).getAlpha(), storedAlpha (0.3f));
        EXPECT_EQ (child (ParameterIDs::wobbleShape).getAlpha(), 0.0f);
    }
    else
    {
        EXPECT_GT (child (ParameterIDs::wobbleShape).getAlpha(), 0.0f);
    }

    // Both knobs share one place, and switching the mode swaps them at the next tick.
    EXPECT_EQ (slider (ParameterIDs::release).getBounds(), slider (ParameterIDs::wobbleFreeMs).getBounds());
    setParameter (ParameterIDs::wobbleMode, free ? 0.0f : 1.0f);
    tick();
    EXPECT_EQ (slider (ParameterIDs::release).isVisible(), free);
    EXPECT_EQ (slider (ParameterIDs::wobbleFreeMs).isVisible(), ! free);
}

INSTANTIATE_TEST_SUITE_P (FreezeAndMode, EditorWobbleControls,
                          ::testing::Values (WobbleCase { 0.0f, false }, WobbleCase { 0.5f, false },
                                             WobbleCase { 0.0f, true }, WobbleCase { 0.5f, true }));

TEST_F (EditorTest, SidechainSelectionFollowsThePresenceOfASidechain)
{
    openEditor();
    ParameterChangeCounter counter;
    processor.addListener (&counter);
    auto* source = processor.apvts.getParameter (ParameterIDs::source);

    processor.feeds.sidechainActive = true;
    tick();
    EXPECT_EQ (realValue (ParameterIDs::source), 1.0f);
    EXPECT_TRUE (meters().isSidechainSelected());
    EXPECT_TRUE (slider (ParameterIDs::scGain).isVisible());
    EXPECT_EQ (counter.changes, 1);
    EXPECT_EQ (counter.lastIndex, source->getParameterIndex());
    EXPECT_EQ (counter.lastValue, 1.0f);
    EXPECT_EQ (counter.gestures, 0);

    // The flag is taken once: the next tick, with the sidechain still there, changes nothing.
    tick();
    EXPECT_EQ (counter.changes, 1);

    // While the flag stays, a choice made in between (a click on the lamp) stands.
    editor->mouseDown (mouseEventOn (*editor, { 495.0f, 179.0f }));
    ASSERT_FALSE (meters().isSidechainSelected());
    const auto changesByClick = counter.changes;
    tick (5);
    EXPECT_FALSE (meters().isSidechainSelected());
    EXPECT_EQ (counter.changes, changesByClick);

    processor.feeds.sidechainActive = false;
    tick();
    EXPECT_EQ (realValue (ParameterIDs::source), 0.0f);
    EXPECT_FALSE (meters().isSidechainSelected());
    EXPECT_FALSE (slider (ParameterIDs::scGain).isVisible());
    EXPECT_EQ (counter.changes, changesByClick + 1);

    processor.removeListener (&counter);
}

TEST_F (EditorTest, OpeningWithASidechainPresentKeepsTheSavedSourceAndLaterBusChangesStillFollow)
{
    processor.feeds.sidechainActive = true;
    openEditor();
    ParameterChangeCounter counter;
    processor.addListener (&counter);

    tick (3);
    EXPECT_EQ (realValue (ParameterIDs::source), 0.0f);   // the project's "Input" stands
    EXPECT_FALSE (meters().isSidechainSelected());
    EXPECT_FALSE (slider (ParameterIDs::scGain).isVisible());
    EXPECT_EQ (counter.changes, 0);

    processor.feeds.sidechainActive = false;
    tick();
    processor.feeds.sidechainActive = true;
    tick();
    EXPECT_EQ (realValue (ParameterIDs::source), 1.0f);
    EXPECT_TRUE (meters().isSidechainSelected());
    EXPECT_TRUE (slider (ParameterIDs::scGain).isVisible());
    EXPECT_EQ (counter.gestures, 0);

    processor.removeListener (&counter);
}

TEST_F (EditorTest, TheWobbleTrailGetsZerosWhileFreezeIsOff)
{
    openEditor();
    const auto trail = [this] { return editor->getWobbleTrail(); };   // oldest first
    processor.feeds.wobbleDisplay = 0.7f;
    tick();
    EXPECT_EQ (trail().back(), 0.0f);

    setParameter (ParameterIDs::seance, 0.4f);
    tick();
    EXPECT_EQ (trail()[28], 0.0f);
    EXPECT_EQ (trail()[29], 0.7f);

    // Thirty ticks fill the trail; each further one drops the oldest value.
    processor.feeds.wobbleDisplay = -0.2f;
    tick (28);
    EXPECT_EQ (trail()[0], 0.0f);
    EXPECT_EQ (trail()[1], 0.7f);
    EXPECT_EQ (trail()[29], -0.2f);
    tick();
    EXPECT_EQ (trail()[0], 0.7f);
    EXPECT_EQ (trail()[1], -0.2f);
    EXPECT_EQ (trail()[29], -0.2f);
}

TEST_F (EditorTest, TheSidechainLampPulsesOnlyWhileTheSidechainIsOff)
{
    openEditor();
    tick();
    EXPECT_EQ (meters().getLampPhase(), 0.14f);

    float expected = 0.14f;

    for (int i = 0; i < 50; ++i)
    {
        tick();
        expected = std::fmod (expected + 0.14f, 6.2831855f);
    }

    EXPECT_EQ (meters().getLampPhase(), expected);
    EXPECT_LT (expected, 1.0f);   // it wrapped

    // The tick that selects the arriving sidechain stops the pulse before it steps.
    processor.feeds.sidechainActive = true;
    tick (3);
    ASSERT_TRUE (meters().isSidechainSelected());
    EXPECT_EQ (meters().getLampPhase(), expected);
}
