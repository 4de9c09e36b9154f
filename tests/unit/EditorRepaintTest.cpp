#include "support/EditorTestSupport.h"
#include "support/PartialRepaint.h"

#include <cmath>
#include <functional>

namespace
{
    /** Feeds as a dense mix moves them: every peak, curve point and scope sample changes each tick. */
    void playTick (DisplayFeeds& feeds, int t)
    {
        const auto wave = [t] (float phase, float speed) { return std::sin (phase + speed * (float) t); };

        for (size_t c = 0; c < 2; ++c)
        {
            feeds.inputPeak[c] = 0.5f + 0.3f * wave ((float) c, 0.7f);
            feeds.sidechainPeak[c] = 0.4f + 0.3f * wave ((float) c + 1.0f, 0.5f);
            feeds.outputPeak[c] = 0.3f + 0.25f * wave ((float) c + 2.0f, 0.9f);
        }

        for (size_t p = 0; p < feeds.liveSpectrum.size(); ++p)
        {
            feeds.liveSpectrum[p] = 0.5f + 0.4f * wave (0.2f * (float) p, 0.5f);
            feeds.nimbreSpectrum[p] = 0.4f + 0.3f * wave (0.15f * (float) p, 0.3f);
            feeds.outputSpectrum[p] = 0.5f + 0.3f * wave (0.25f * (float) p, 0.8f);
        }

        for (size_t k = 0; k < feeds.scopeRing.size(); ++k)
            feeds.scopeRing[k] = 0.8f * wave (0.3f * (float) k, 1.3f);

        feeds.scopeWriteIndex = (t * 37) % 256;
        feeds.spectraReady = true;
        feeds.wobbleDisplay = 0.3f * wave (0.0f, 0.4f);
    }

    void silence (DisplayFeeds& feeds)
    {
        for (auto* peaks : { &feeds.inputPeak, &feeds.sidechainPeak, &feeds.outputPeak })
            for (auto& p : *peaks)
                p = 0.0f;
    }

    /** Compares two pictures of one size: the largest difference of any channel of any pixel,
        and how many pixels differ where. */
    ::testing::AssertionResult samePicture (const juce::Image& a, const juce::Image& b, int tolerance)
    {
        int largest = 0, differing = 0;
        juce::Rectangle<int> where;

        for (int y = 0; y < a.getHeight(); ++y)
        {
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                int difference = 0;

                for (const auto d : { p.getAlpha() - q.getAlpha(), p.getRed() - q.getRed(),
                                      p.getGreen() - q.getGreen(), p.getBlue() - q.getBlue() })
                    difference = juce::jmax (difference, std::abs (d));

                if (difference > 0)
                {
                    where = differing++ == 0 ? juce::Rectangle<int> (x, y, 1, 1) : where.getUnion ({ x, y, 1, 1 });
                    largest = juce::jmax (largest, difference);
                }
            }
        }

        if (largest <= tolerance)
            return ::testing::AssertionSuccess();

        return ::testing::AssertionFailure() << differing << " pixels differ by up to " << largest
                                             << " levels, within " << where.toString();
    }

    class EditorPartialRepaint;

    struct RepaintCase
    {
        const char* name;
        std::function<void (EditorPartialRepaint&)> before;   // before the editor opens
        std::function<void (EditorPartialRepaint&)> during;   // between two ticks, while the feeds move
    };

    struct SizedCase
    {
        RepaintCase state;
        int width;
    };

    class EditorPartialRepaint : public EditorTest, public ::testing::WithParamInterface<SizedCase>
    {
    public:
        void setReal (const char* id, float value) { setParameter (id, value); }
        DisplayFeeds& feeds() { return processor.feeds; }
        using EditorTest::child;
        using EditorTest::slider;
        HollowmereEditor& window() { return *editor; }
    };

    const RepaintCase repaintCases[] {
        { "defaults", {}, {} },
        { "frozenWithWobble", [] (EditorPartialRepaint& t) { t.setReal (ParameterIDs::release, 3.0f); },
          [] (EditorPartialRepaint& t) { t.setReal (ParameterIDs::seance, 0.5f); } },
        { "sidechainActive", {}, [] (EditorPartialRepaint& t) { t.feeds().sidechainActive = true; } },
        { "clipLatched", {},
          [] (EditorPartialRepaint& t)
          {
              t.feeds().outputClipped = true;
              t.feeds().sidechainClipped = true;
          } },
        { "aboutOpen", {}, [] (EditorPartialRepaint& t) { t.child<HollowmereEditor::LogoClickArea> ("logo").onClick(); } },
        { "hoverHelp", {},
          [] (EditorPartialRepaint& t) { t.window().mouseEnter (mouseEventOn (t.slider (ParameterIDs::haunt), {})); } },
    };

    std::vector<SizedCase> sizedCases()
    {
        std::vector<SizedCase> cases;

        for (const auto width : { 320, 640, 1280 })
            for (const auto& state : repaintCases)
                cases.push_back ({ state, width });

        return cases;
    }
}

// A window repaints only the areas the editor asks for: after any run of ticks, what it shows must
// be what painting the whole editor afresh gives. Within one level: the framework composites a
// child drawn at partial opacity (the wobble-rate knob at 30 % while Freeze is off) through a
// transparency layer, and repainting that child on its own leaves the layer's last pixel column
// one level darker than a whole-window paint does.
TEST_P (EditorPartialRepaint, ShowsWhatAFullRepaintShows)
{
    const auto& [state, width] = GetParam();

    if (state.before)
        state.before (*this);

    openEditor();
    editor->setSize (width, width * 540 / 640);
    PartialRepaint window (*editor);

    for (int t = 0; t < 40; ++t)
    {
        if (t < 20)
            playTick (processor.feeds, t);
        else
            silence (processor.feeds);

        if (t == 6 && state.during)
            state.during (*this);

        tick();
        window.paintFrame();

        if (t == 12 || t == 39)
        {
            SCOPED_TRACE ("after tick " + juce::String (t));
            EXPECT_TRUE (samePicture (window.getScreen(), window.paintAll(), 1));
        }
    }
}

INSTANTIATE_TEST_SUITE_P (StatesAndSizes, EditorPartialRepaint, ::testing::ValuesIn (sizedCases()),
                          [] (const ::testing::TestParamInfo<SizedCase>& param)
                          {
                              return std::string (param.param.state.name) + "_" + std::to_string (param.param.width);
                          });

// A clipping output carries the haunt curve beyond the strip, over the panels around it: the
// window must show it there, and nothing of it once it is back inside.
TEST_F (EditorTest, ACurveBeyondTheStripIsRepaintedWhereItGoesAndWhereItWas)
{
    setParameter (ParameterIDs::haunt, 0.5f);   // the haunt curve is the scope trace
    openEditor();
    PartialRepaint window (*editor);
    const auto calm = window.getScreen().createCopy();
    const juce::Rectangle<int> aboveTheStrip { 40, 110, 360, 40 };

    for (int t = 0; t < 8; ++t)
    {
        const auto clipping = t % 4 < 2;
        playTick (processor.feeds, t);

        if (clipping)
            for (auto& sample : processor.feeds.scopeRing)
                sample = 4.0f * sample.load();

        tick();
        window.paintFrame();
        EXPECT_TRUE (samePicture (window.getScreen(), window.paintAll(), 1)) << "tick " << t;
        EXPECT_EQ (clipping, ! samePicture (window.getScreen().getClippedImage (aboveTheStrip),
                                            calm.getClippedImage (aboveTheStrip), 0)) << "tick " << t;
    }
}

TEST_F (EditorTest, NothingIsRepaintedOnceEverythingHasSettled)
{
    setParameter (ParameterIDs::source, 1.0f);   // the sidechain lamp glows steadily
    openEditor();
    PartialRepaint window (*editor);

    for (int t = 0; t < 10; ++t)
    {
        playTick (processor.feeds, t);
        tick();
    }

    // Meters fall, the mix and the icons' opacities settle, the haunt curve dims to its floor.
    silence (processor.feeds);
    tick (300);
    window.paintFrame();

    for (int t = 0; t < 30; ++t)
    {
        tick();
        EXPECT_EQ (window.pendingPixels(), 0) << "tick " << t;
        window.paintFrame();
    }
}

TEST_F (EditorTest, WithTheSidechainOffOnlyThePulsingLampIsRepaintedWhenIdle)
{
    openEditor();
    editor->setSize (1280, 1080);
    PartialRepaint window (*editor);
    tick (300);
    window.paintFrame();

    // The lamp (492, 176, 8, 8) with its glow, at two pixels a unit.
    const juce::Rectangle<int> lamp { 2 * 487, 2 * 171, 2 * 18, 2 * 18 };

    for (int t = 0; t < 45; ++t)
    {
        tick();
        const auto& pending = window.getPending();
        EXPECT_TRUE (pending.isEmpty() || lamp.contains (pending.getBounds())) << "tick " << t;
        window.paintFrame();
    }
}

TEST_F (EditorTest, WhileTheFeedsMoveOnlyTheMetersAndTheSpectrumAreRepainted)
{
    openEditor();
    PartialRepaint window (*editor);
    tick (300);
    window.paintFrame();

    // The meter rows with their labels and lamp, and the spectrum strip with its curves' glow.
    const juce::Rectangle<int> meters { 486, 150, 128, 58 }, spectrum { 30, 149, 388, 62 };
    const auto windowPixels = (juce::int64) editor->getWidth() * editor->getHeight();

    for (int t = 0; t < 30; ++t)
    {
        playTick (processor.feeds, t);
        tick();

        for (const auto& area : window.getPending())
            EXPECT_TRUE (meters.contains (area) || spectrum.contains (area)) << area.toString() << ", tick " << t;

        EXPECT_GT (window.pendingPixels(), 0);
        EXPECT_LT (window.pendingPixels(), windowPixels / 8) << "tick " << t;
        window.paintFrame();
    }
}

// The background is left out where the spectrum display's fill covers it; a window whose every
// pixel is opaque shows that nothing was left out that the fill does not paint over, at scales
// that put the fill's edges between pixels too.
TEST_F (EditorTest, EveryPixelOfTheWindowIsOpaqueAtAnySize)
{
    openEditor();

    for (const auto width : { 320, 501, 640, 955, 1280 })
    {
        SCOPED_TRACE ("width " + juce::String (width));
        editor->setSize (width, width * 540 / 640);
        PartialRepaint window (*editor);

        for (int t = 0; t < 5; ++t)
        {
            playTick (processor.feeds, t);
            tick();
            window.paintFrame();
        }

        for (const auto& image : { window.getScreen(), window.paintAll() })
        {
            int transparent = 0;

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    transparent += image.getPixelAt (x, y).getAlpha() < 255 ? 1 : 0;

            EXPECT_EQ (transparent, 0);
        }
    }
}
