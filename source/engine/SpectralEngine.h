#pragma once

#include "AnalysisWindow.h"
#include "BlockSettings.h"
#include "ChannelSpectral.h"
#include "DisplayFeeds.h"
#include "FeedWriter.h"
#include "HeldMaterial.h"
#include "HistoryRestore.h"
#include "NimbreHistory.h"
#include "SignalPath.h"
#include "SpectralMorph.h"

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <memory>
#include <vector>

/** How the host's buffer is laid out for one block. */
struct BusLayoutInfo
{
    int totalOutputChannels = 0;
    int mainInputChannels = 0;
    int sidechainChannels = 0;    // 0 when the sidechain bus is absent or disabled
};

/**
    The short-time Fourier engine. Per output channel, samples enter a 2048-sample queue; every
    512 samples a frame is windowed, transformed, reshaped toward the nimbre spectrum, transformed
    back, windowed again and overlap-added. The wet path delays every sample by
    EngineConstants::latencySamples; the dry path and the bypassed path are delayed to match.

    prepare() sizes every buffer; process() and processBypassed() never allocate, lock or wait.
*/
class SpectralEngine
{
public:
    SpectralEngine();

    /**
        Sizes every buffer for a number of output channels and for host buffers of up to
        `bufferChannels` channels (main input, sidechain and output alike); measures the
        transform scales. Gains and mix start at the values of `settings`, so the first block
        does not ramp toward them. A prepare at the sample rate and channel count of the previous
        one keeps each channel's history and held nimbre spectrum: hosts prepare again when
        their buffer size changes, and a frozen sound must survive that.
    */
    void prepare (int numOutputChannels, int bufferChannels, const BlockSettings& settings);

    /** Processes one block in place and publishes the display feeds. */
    void process (juce::AudioBuffer<float>& buffer, const BusLayoutInfo& layout,
                  const BlockSettings& settings, DisplayFeeds& feeds) noexcept;

    /**
        Plays the raw input delayed by the latency. The engine keeps running on a copy of the
        block, so leaving the bypass continues from the present, not from where it stopped; its
        output is discarded and the display feeds stay as the bypass left them.
    */
    void processBypassed (juce::AudioBuffer<float>& buffer, const BusLayoutInfo& layout,
                          const BlockSettings& settings) noexcept;

    /**
        Message side, from any thread but the audio thread's: the held sound, that is the samples
        of every channel's retained rows with the rate of the last prepare, or a restored sound
        still waiting for a prepare or for the audio thread; and the versions it was read at.
        False when a channel holds no row, the channels hold different numbers of rows, or the
        audio thread kept changing them. Never waits for the audio thread.
    */
    bool readHeldMaterial (HeldMaterial& material, std::vector<std::uint32_t>& versions) const;

    /** The versions of the held sound now: equal to what readHeldMaterial() gave while nothing
        was recorded or restored since. */
    std::vector<std::uint32_t> getHeldMaterialVersions() const;

    /**
        Message side: rebuilds the history of every channel from a held sound (conformed to the
        channels and rate of the last prepare) and offers it to the audio thread, which takes it
        at its next block boundary; until then the previous sound plays. Before the first
        prepare, the sound waits for it and is built then. `material` must be valid.
    */
    void restoreHeldMaterial (HeldMaterial material);

    const std::vector<ChannelSpectral>& getChannels() const noexcept { return channels; }
    float getRoundTripScale() const noexcept { return roundTripScale; }
    float getOverlapScale() const noexcept { return overlapScale; }

private:
    /** Everything a frame needs from its block. */
    struct FrameContext
    {
        ScrubSettings scrub;
        MorphSettings morph;
        FrameFlags flags;
    };

    /** The dry/wet blend of one block: the same ramp for every channel. */
    struct DryMix
    {
        bool needDry = false;
        float start = 1.0f;     // mix weight of the wet signal at sample 0
        float step = 0.0f;      // change per sample
        float haunt = 0.0f;     // share of the alternative (sidechain) dry signal
    };

    /** The sidechain samples a channel records and mixes, when the sidechain is the source. */
    struct SidechainFeed
    {
        const float* first = nullptr;     // null when the main input is the source
        const float* second = nullptr;    // a stereo sidechain's other channel on a mono track: the two are averaged

        SidechainFeed from (int offset) const noexcept
        {
            return { first != nullptr ? first + offset : nullptr, second != nullptr ? second + offset : nullptr };
        }
    };

    /** Which path played the previous block; none after a prepare. */
    enum class Path { none, processed, bypassed };

    /** Every step of a processed block except recording the bypass lines. */
    void runEngine (juce::AudioBuffer<float>& buffer, const BusLayoutInfo& layout,
                    const BlockSettings& settings, DisplayFeeds& feeds) noexcept;

    /** Runs the engine on copies of a bypassed block; keeps the first `fadeSamples` of its output. */
    void runOnCopy (const juce::AudioBuffer<float>& buffer, const BusLayoutInfo& layout,
                    const BlockSettings& settings, int fadeSamples) noexcept;

    /** Notes the path of a block of numSamples; the samples of it that a crossfade covers. */
    int enterPath (Path path, int numSamples) noexcept;

    /** Fades the first `count` samples from `fadeFrom` (the path left) to the buffer (the path taken). */
    void crossfade (juce::AudioBuffer<float>& buffer, int totalOutputChannels, int count) noexcept;

    void processChannel (int channelIndex, float* samples, SidechainFeed sidechain, int numSamples,
                         const FrameContext& context, const DryMix& mix, DisplayFeeds& feeds) noexcept;
    void takeInput (ChannelSpectral& channel, const float* samples, SidechainFeed sidechain, int count,
                    const DryMix& mix) noexcept;
    void runFrame (ChannelSpectral& channel, bool isFirstChannel, const FrameContext& context,
                   DisplayFeeds& feeds) noexcept;

    void loadFrames (ChannelSpectral& channel, bool withSidechain) const noexcept;
    void analyse (float* workBuffer) const noexcept;
    void synthesise (float* workBuffer) const noexcept;
    void overlapAdd (ChannelSpectral& channel, bool withSidechain) const noexcept;

    /** Audio thread: installs a history offered by restoreHeldMaterial(). */
    void takeRestoredHistory() noexcept;

    void measureRoundTripScale();
    void computeOverlapScale();

    juce::dsp::FFT forwardFft { EngineConstants::fftOrder };
    juce::dsp::FFT inverseFft { EngineConstants::fftOrder };
    AnalysisWindow analysisWindow;
    float roundTripScale = 1.0f;
    float overlapScale = 1.0f;
    std::vector<ChannelSpectral> channels;

    // Prepare, and the readers and restorers of held sounds, exclude one another; the audio
    // thread never takes this lock.
    juce::CriticalSection messageLock;
    HistoryHandover handover;
    std::unique_ptr<HeldMaterial> awaitingPrepare;    // restored before the first prepare
    std::unique_ptr<HeldMaterial> lastRestored;       // as restored, for a prepare at another rate
    std::uint32_t restoreCount = 0;                    // part of the held sound's versions

    BypassDelay bypassDelay;
    SpectralMorph morph;
    NimbreHistory::RebuildScratch rebuildScratch;
    FeedWriter feedWriter;

    // One hop's worth of sanitised input, sidechain and dry samples.
    std::array<float, EngineConstants::hopSize> hopInput {}, hopSidechain {}, hopDry {};

    // Linear gains and mix of the previous block: every change ramps in across one block.
    float previousInputGain = 1.0f;
    float previousSidechainGain = 1.0f;
    float previousOutputGain = 1.0f;
    float previousDryWet = 1.0f;

    // The rate of the last prepare, 0 before the first: one at another rate or width forgets the history.
    float preparedSampleRate = 0.0f;

    // A change between the processed and the bypassed path fades over bypassCrossfadeSamples
    // output samples, counted across blocks; crossfadePosition is the number already played.
    Path previousPath = Path::none;
    int crossfadePosition = EngineConstants::bypassCrossfadeSamples;
    juce::AudioBuffer<float> fadeFrom;           // the left path's output of the fading samples
    juce::AudioBuffer<float> bypassedInput;      // the copy of a bypassed block the engine runs on
    DisplayFeeds unpublishedFeeds;               // where the bypassed run publishes, unread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SpectralEngine)
};
