/*
 * Times the plugin processor on one second of 44.1 kHz noise per iteration for each case in a
 * fixed table, and times a bare STFT of the same shape next to it. main picks the vector kernel
 * set, registers the baseline and every case, and then runs them through RatioReporter. That
 * reporter keeps each run's CPU time by name and afterwards prints the mean, the share of real
 * time and the ratio to the baseline. Each case builds its own processor and sets the bus layout
 * and parameters. Where asked, it records history for whole seconds and then freezes, and it runs
 * one untimed second before the timed loop.
 */
#include "engine/VectorKernels.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

/*
    Each case processes one second of 44.1 kHz stereo in host-sized blocks of 512 samples. The
    baseline is a bare STFT of the same shape: per channel and hop, window, forward and inverse
    transform of one juce::dsp::FFT of order 11, window again and overlap-add. Every case's time
    is printed as a ratio to the baseline of the same run.
*/
namespace
{
    constexpr double sampleRate = 44100.0;
    constexpr int secondOfSamples = 44100;
    constexpr int blockSize = 512;
    constexpr int numChannels = 2;
    // fftSize is 2^11, the order used by the baseline's FFTs. With hop 512, secondOfSamples / hop
    // gives 86 hops per second, which is the step used when recording history.
    constexpr int fftSize = 2048;
    constexpr int hop = 512;

    // Uniform noise in [-level, level), fixed by the seed, so every case and every run gets the
    // same signal.
    std::vector<float> makeNoise (juce::uint32 seed, float level)
    {
        juce::Random random ((juce::int64) seed);
        std::vector<float> samples ((size_t) secondOfSamples);

        for (auto& s : samples)
            s = level * (2.0f * random.nextFloat() - 1.0f);

        return samples;
    }

    // Parameter values are in the parameter's own range and are converted to 0..1 by setParameter.
    // sidechain enables or disables the second input bus.
    struct Case
    {
        const char* name;
        std::map<std::string, float> parameters;   // real units
        bool sidechain;
        int recordFrames;                          // history recorded before timing
    };

    const std::vector<Case>& cases()
    {
        // A function-local static, because main hands the benchmarks pointers into this vector and
        // those pointers must stay valid until the runs finish.
        static const std::vector<Case> all {
            { "Identity", { { "haunt", 0.0f } }, false, 0 },
            { "Defaults", {}, false, 0 },
            { "EveryStageAtMaximum", { { "haunt", 1.0f }, { "warp", 1.0f }, { "whisper", 1.0f }, { "drift", 1.0f } }, false, 0 },
            { "FrozenStill", { { "seance", 0.5f } }, false, 600 },
            { "FrozenScrubbingSixteenthWobble", { { "seance", 0.5f }, { "release", 3.0f } }, false, 600 },
            { "FrozenScrubbingSixteenthWobbleSidechainSource", { { "seance", 0.5f }, { "release", 3.0f }, { "source", 1.0f } }, true, 600 },
            { "RecordingFromSidechain", { { "source", 1.0f } }, true, 0 },
            { "EveryStageFrozenWobbleSidechainSource", { { "haunt", 1.0f }, { "warp", 1.0f }, { "whisper", 1.0f }, { "drift", 1.0f },
                                                          { "seance", 0.5f }, { "release", 3.0f }, { "source", 1.0f } }, true, 600 },
        };
        return all;
    }

    void setParameter (HollowmereProcessor& processor, const std::string& id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Processes one second of the prepared inputs through the processor in blocks. */
    void processSecond (HollowmereProcessor& processor, juce::AudioBuffer<float>& block,
                        const std::vector<float>* inputs, int numInputs, juce::MidiBuffer& midi)
    {
        // 44100 / 512 gives 86 full blocks and a last block of 44100 - 86 * 512 = 68 samples.
        for (int start = 0; start < secondOfSamples; start += blockSize)
        {
            const auto n = juce::jmin (blockSize, secondOfSamples - start);
            // avoidReallocating keeps the buffer's storage, so shrinking to 68 samples and growing
            // back to 512 on the next second does not allocate. inputs has four entries, so
            // numInputs must not exceed four.
            block.setSize (numInputs, n, false, false, true);

            for (int c = 0; c < numInputs; ++c)
                block.copyFrom (c, 0, inputs[c].data() + start, n);

            processor.processBlock (block, midi);
        }
    }

    void engineCase (benchmark::State& state, const Case* c)
    {
        HollowmereProcessor processor;
        auto layout = processor.getBusesLayout();
        // Input bus 1 is stereo only for cases that feed it, so the two quieter noise signals
        // reach the processor only then.
        layout.inputBuses.getReference (1) = c->sidechain ? juce::AudioChannelSet::stereo()
                                                          : juce::AudioChannelSet::disabled();
        processor.setBusesLayout (layout);
        // Prepared after the layout is set, so preparation sees the final channel count.
        processor.prepareToPlay (sampleRate, blockSize);

        const std::vector<float> inputs[] = { makeNoise (1, 0.5f), makeNoise (2, 0.5f),
                                              makeNoise (3, 0.3f), makeNoise (4, 0.3f) };
        const auto numInputs = processor.getTotalNumInputChannels();
        juce::AudioBuffer<float> block (numInputs, blockSize);
        juce::MidiBuffer midi;

        // seance is held back so that freezing happens only after the history has been recorded.
        for (const auto& [id, value] : c->parameters)
            if (id != "seance")
                setParameter (processor, id, value);

        // Fill the history while recording, then freeze where the case says.
        for (int frame = 0; frame < c->recordFrames; frame += secondOfSamples / hop)
            processSecond (processor, block, inputs, numInputs, midi);

        if (const auto seance = c->parameters.find ("seance"); seance != c->parameters.end())
            setParameter (processor, "seance", seance->second);

        // One untimed second after the freeze, so the first timed iteration does not include the
        // switch into it.
        processSecond (processor, block, inputs, numInputs, midi);

        for (auto _ : state)
        {
            processSecond (processor, block, inputs, numInputs, midi);
            // Marks the output as used, so the processing cannot be dropped as dead work.
            benchmark::DoNotOptimize (block.getReadPointer (0));
            benchmark::ClobberMemory();
        }
    }

    /** The bare STFT: the same queue, transforms, windows and overlap-add, no spectral stages. */
    void stftBaseline (benchmark::State& state)
    {
        // Order 11 gives 2048 points, matching fftSize; separate objects are used for the forward
        // and inverse transforms.
        juce::dsp::FFT forward (11), inverse (11);
        juce::dsp::WindowingFunction<float> window ((size_t) fftSize, juce::dsp::WindowingFunction<float>::hann, true);
        const std::vector<float> inputs[] = { makeNoise (1, 0.5f), makeNoise (2, 0.5f) };

        // Per-channel state persists across iterations, like a processor's state. work is 2 *
        // fftSize because the real-only transforms use that much space.
        struct Channel
        {
            std::vector<float> queue = std::vector<float> (fftSize, 0.0f);
            std::vector<float> accum = std::vector<float> (fftSize, 0.0f);
            std::vector<float> work = std::vector<float> (2 * fftSize, 0.0f);
            std::vector<float> outputBlock = std::vector<float> (hop, 0.0f);
            // Starting fill one hop short of a frame means the first transform fires after 512
            // samples.
            int fill = fftSize - hop;
            int readPos = 0;
        };

        Channel channels[numChannels];
        juce::AudioBuffer<float> block (numChannels, blockSize);

        for (auto _ : state)
        {
            for (int start = 0; start < secondOfSamples; start += blockSize)
            {
                const auto n = juce::jmin (blockSize, secondOfSamples - start);
                block.setSize (numChannels, n, false, false, true);

                for (int c = 0; c < numChannels; ++c)
                {
                    block.copyFrom (c, 0, inputs[c].data() + start, n);
                    auto& ch = channels[c];
                    auto* samples = block.getWritePointer (c);

                    for (int i = 0; i < n; ++i)
                    {
                        ch.queue[(size_t) ch.fill++] = samples[i];

                        // fill returns to fftSize - hop after every transform, so a transform
                        // fires exactly once per 512 input samples.
                        if (ch.fill == fftSize)
                        {
                            std::copy (ch.queue.begin(), ch.queue.end(), ch.work.begin());
                            window.multiplyWithWindowingTable (ch.work.data(), (size_t) fftSize);
                            // Only non-negative frequencies are computed, since the real-only
                            // inverse reads no others.
                            forward.performRealOnlyForwardTransform (ch.work.data(), true);
                            inverse.performRealOnlyInverseTransform (ch.work.data());
                            window.multiplyWithWindowingTable (ch.work.data(), (size_t) fftSize);
                            juce::FloatVectorOperations::addWithMultiply (ch.accum.data(), ch.work.data(), 0.1666f, fftSize);

                            // The first hop of the overlap-add is finished and becomes output. The
                            // rest shifts down, the freed tail is zeroed, and the queue keeps its
                            // newest fftSize - hop samples.
                            std::copy (ch.accum.begin(), ch.accum.begin() + hop, ch.outputBlock.begin());
                            std::copy (ch.accum.begin() + hop, ch.accum.end(), ch.accum.begin());
                            std::fill (ch.accum.end() - hop, ch.accum.end(), 0.0f);
                            std::copy (ch.queue.begin() + hop, ch.queue.end(), ch.queue.begin());
                            ch.fill = fftSize - hop;
                            ch.readPos = 0;
                        }

                        // readPos is reset at each transform, so it runs 0..511 between transforms
                        // and never passes the end of outputBlock. Before the first frame it reads
                        // the initial zeros.
                        samples[i] = ch.outputBlock[(size_t) ch.readPos++];
                    }
                }

                benchmark::DoNotOptimize (block.getReadPointer (0));
            }

            benchmark::ClobberMemory();
        }
    }

    /** Prints the usual console table and keeps each benchmark's CPU time per iteration. */
    class RatioReporter final : public benchmark::ConsoleReporter
    {
    public:
        void ReportRuns (const std::vector<Run>& runs) override
        {
            ConsoleReporter::ReportRuns (runs);

            for (const auto& run : runs)
            {
                // Skips aggregate rows (mean, median and so on when repetitions are asked for) and
                // failed runs, so times holds only per-repetition measurements.
                if (run.run_type != Run::RT_Iteration || run.error_occurred)
                    continue;

                const auto name = run.run_name.function_name;

                // order records first appearance, so the ratio table follows registration order.
                if (times.find (name) == times.end())
                    order.push_back (name);

                // In the benchmark's own unit, milliseconds.
                times[name].push_back (run.GetAdjustedCPUTime());
            }
        }

        void printRatios() const
        {
            // Prints nothing when the baseline did not run, for example when a filter excluded it.
            const auto baseline = mean ("StftBaseline");

            if (baseline <= 0.0)
                return;

            std::printf ("\n%-48s %10s %12s %10s\n", "case (one second of 44.1 kHz stereo)", "CPU ms", "% real time", "x STFT");

            for (const auto& name : order)
                std::printf ("%-48s %10.2f %12.2f %10.2f\n", name.c_str(), mean (name),
                             mean (name) / 10.0, mean (name) / baseline);
        }

    private:
        double mean (const std::string& name) const
        {
            // Unknown or empty names give 0 instead of dividing by zero.
            const auto found = times.find (name);

            if (found == times.end() || found->second.empty())
                return 0.0;

            double sum = 0.0;

            for (const auto t : found->second)
                sum += t;

            return sum / (double) found->second.size();
        }

        std::vector<std::string> order;
        std::map<std::string, std::vector<double>> times;
    };

    /**
        HOLLOWMERE_KERNELS=scalar (or sse2, avx2, avx512) runs every case of this executable on
        that kernel set instead of the widest one the CPU supports, for before-and-after
        comparisons. The library starts on that set already; a set this CPU cannot run is refused
        here instead of silently replaced by the widest.
    */
    void useRequestedKernels()
    {
        const auto* requested = std::getenv ("HOLLOWMERE_KERNELS");

        if (requested == nullptr)
            return;

        if (const auto* set = VectorKernelSets::find (requested))
        {
            // Set before any benchmark is registered or run, so every case and the baseline run on
            // the same set.
            VectorKernelSets::setActive (*set);
            std::printf ("kernel set: %s\n", set->name);
            return;
        }

        std::fprintf (stderr, "HOLLOWMERE_KERNELS: \"%s\" is not a kernel set this CPU runs\n", requested);
        // Exit code 2 keeps a refused set apart from the code 1 returned for unknown arguments.
        std::exit (2);
    }
}

int main (int argc, char** argv)
{
    // The parameter tree needs the message manager.
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    // Denormals are flushed on this thread, where Google Benchmark runs single-threaded cases.
    const juce::ScopedNoDenormals noDenormals;
    useRequestedKernels();

    benchmark::RegisterBenchmark ("StftBaseline", stftBaseline)->Unit (benchmark::kMillisecond);

    // &c points into the static vector from cases(), so it stays valid for the whole run.
    for (const auto& c : cases())
        benchmark::RegisterBenchmark (c.name, engineCase, &c)->Unit (benchmark::kMillisecond);

    benchmark::Initialize (&argc, argv);

    // Returns 1 after Google Benchmark has reported arguments it did not consume.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    // Called after every run has reached the reporter, so each mean covers all repetitions.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
