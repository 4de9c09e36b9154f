#include "../tests/unit/support/PartialRepaint.h"

#include "editor/PluginEditor.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

/*
    What the open editor costs per second: one iteration is one second of refresh, 30 timer ticks
    and the repaints they ask for, painted into an image as a window paints them (only the areas
    asked for). "idle" has nothing playing, so nothing changes but the pulsing sidechain lamp of a
    track without a sidechain; "playing" replays 30 ticks' worth of display feeds recorded while a
    chord with noise played through the processor, so the meters, spectra and scope move on every
    tick; "frozen" does the same with Freeze on and the wobble trail running round its knob.

    Next to each case, in the same run, is the cost of the same second when every tick repaints the
    whole window (as the editor once did): ms_per_s is the case's CPU time per second of refresh,
    core_% the share of one core that makes, and x_full its ratio to the whole-window repaint.
*/
namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int blocksPerTick = 3;   // about 35 ms of audio per 33 ms timer tick
    constexpr int ticksPerSecond = 30;

    void setParameter (HollowmereProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** The display feeds of one tick. */
    struct FeedFrame
    {
        std::array<float, 6> peaks {};
        std::array<float, EngineConstants::curvePoints> live {}, nimbre {}, output {};
        std::array<float, EngineConstants::scopeSize> scope {};
        int scopeWriteIndex = 0;
        float wobble = 0.0f;

        static FeedFrame capture (const DisplayFeeds& feeds)
        {
            FeedFrame f;
            f.peaks = { feeds.inputPeak[0].load(), feeds.inputPeak[1].load(), feeds.sidechainPeak[0].load(),
                        feeds.sidechainPeak[1].load(), feeds.outputPeak[0].load(), feeds.outputPeak[1].load() };

            for (size_t p = 0; p < f.live.size(); ++p)
            {
                f.live[p] = feeds.liveSpectrum[p].load();
                f.nimbre[p] = feeds.nimbreSpectrum[p].load();
                f.output[p] = feeds.outputSpectrum[p].load();
            }

            for (size_t k = 0; k < f.scope.size(); ++k)
                f.scope[k] = feeds.scopeRing[k].load();

            f.scopeWriteIndex = feeds.scopeWriteIndex.load();
            f.wobble = feeds.wobbleDisplay.load();
            return f;
        }

        void publish (DisplayFeeds& feeds) const
        {
            for (size_t c = 0; c < 2; ++c)
            {
                feeds.inputPeak[c] = peaks[c];
                feeds.sidechainPeak[c] = peaks[2 + c];
                feeds.outputPeak[c] = peaks[4 + c];
            }

            for (size_t p = 0; p < live.size(); ++p)
            {
                feeds.liveSpectrum[p] = live[p];
                feeds.nimbreSpectrum[p] = nimbre[p];
                feeds.outputSpectrum[p] = output[p];
            }

            for (size_t k = 0; k < scope.size(); ++k)
                feeds.scopeRing[k] = scope[k];

            feeds.scopeWriteIndex = scopeWriteIndex;
            feeds.wobbleDisplay = wobble;
        }
    };

    enum class Scene
    {
        idle,
        playing,
        frozen
    };

    /** An editor on a processor that has played a chord with noise, frozen and wobbling or not. */
    struct LiveEditor
    {
        LiveEditor (int width, Scene scene)
        {
            processor.prepareToPlay (sampleRate, blockSize);
            setParameter (processor, ParameterIDs::haunt, 0.3f);
            setParameter (processor, ParameterIDs::release, 3.0f);
            setParameter (processor, ParameterIDs::whisper, 0.4f);

            editor.reset (static_cast<HollowmereEditor*> (processor.createEditor()));
            editor->setSize (width, width * 540 / 640);

            const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
            juce::AudioBuffer<float> block (channels, blockSize);
            juce::MidiBuffer midi;
            juce::Random random (11);
            int64_t sample = 0;

            // Two seconds to fill the history and the displays, then a second of frozen scrubbing
            // whose feeds are kept.
            for (int tick = 0; tick < 3 * ticksPerSecond; ++tick)
            {
                if (tick == 2 * ticksPerSecond && scene == Scene::frozen)
                    setParameter (processor, ParameterIDs::seance, 0.5f);

                for (int b = 0; b < blocksPerTick; ++b)
                {
                    block.clear();

                    for (int i = 0; i < blockSize; ++i, ++sample)
                    {
                        const auto t = (double) sample / sampleRate;
                        const auto chord = 0.2 * (std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                                  + std::sin (2.0 * juce::MathConstants<double>::pi * 277.2 * t)
                                                  + std::sin (2.0 * juce::MathConstants<double>::pi * 329.6 * t));
                        const auto value = (float) chord + 0.05f * (2.0f * random.nextFloat() - 1.0f);

                        for (int c = 0; c < juce::jmin (2, channels); ++c)
                            block.setSample (c, i, value);
                    }

                    processor.processBlock (block, midi);
                }

                // A track without a sidechain, as most are.
                processor.feeds.sidechainActive = false;

                if (tick >= 2 * ticksPerSecond)
                    playing.push_back (FeedFrame::capture (processor.feeds));

                editor->timerCallback();
            }
        }

        /** One second of refresh: 30 ticks, each painting what it asked to repaint (or, with
            `wholeWindow`, everything). `play` replays the recorded feeds; else they stand still. */
        void refreshOneSecond (PartialRepaint& window, bool play, bool wholeWindow)
        {
            for (int tick = 0; tick < ticksPerSecond; ++tick)
            {
                if (play)
                    playing[(size_t) tick % playing.size()].publish (processor.feeds);

                editor->timerCallback();

                if (wholeWindow)
                    editor->repaint();

                window.paintFrame();
            }
        }

        HollowmereProcessor processor;
        std::unique_ptr<HollowmereEditor> editor;
        std::vector<FeedFrame> playing;
    };

    /** CPU time of this thread, so other work on the machine does not count. */
    double threadMilliseconds()
    {
        timespec now {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
    }

    double millisecondsOf (const std::function<void()>& work)
    {
        const auto start = threadMilliseconds();
        work();
        return threadMilliseconds() - start;
    }

    void EditorSecond (benchmark::State& state, int width, Scene scene)
    {
        LiveEditor live (width, scene);
        PartialRepaint window (*live.editor);
        const auto play = scene != Scene::idle;

        if (! play)
        {
            // Nothing plays: the meters fall, the smoothing settles, then nothing changes.
            for (auto* peaks : { &live.processor.feeds.inputPeak, &live.processor.feeds.sidechainPeak,
                                 &live.processor.feeds.outputPeak })
                for (auto& p : *peaks)
                    p = 0.0f;

            for (int second = 0; second < 15; ++second)
                live.refreshOneSecond (window, false, false);
        }

        // The same second with the whole window repainted on every tick, in this run.
        live.refreshOneSecond (window, play, true);
        double fullRepaint = 0.0;
        constexpr int fullRepaintSeconds = 5;

        for (int second = 0; second < fullRepaintSeconds; ++second)
            fullRepaint += millisecondsOf ([&] { live.refreshOneSecond (window, play, true); });

        fullRepaint /= fullRepaintSeconds;

        double measured = 0.0;

        for (auto _ : state)
            measured += millisecondsOf ([&] { live.refreshOneSecond (window, play, false); });

        const auto perSecond = measured / (double) state.iterations();
        state.counters["ms_per_s"] = perSecond;
        state.counters["core_%"] = perSecond / 10.0;
        state.counters["full_core_%"] = fullRepaint / 10.0;
        state.counters["x_full"] = perSecond / fullRepaint;
    }
}

BENCHMARK_CAPTURE (EditorSecond, idle_640x540, 640, Scene::idle)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EditorSecond, playing_640x540, 640, Scene::playing)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EditorSecond, frozen_640x540, 640, Scene::frozen)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EditorSecond, idle_1280x1080, 1280, Scene::idle)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EditorSecond, playing_1280x1080, 1280, Scene::playing)->Unit (benchmark::kMillisecond);
BENCHMARK_CAPTURE (EditorSecond, frozen_1280x1080, 1280, Scene::frozen)->Unit (benchmark::kMillisecond);
