/*
 * Runs one short-time spectral processor per output channel, plus the bypass line and the
 * crossfade between the two paths. Each audio block first takes any restored history, then either
 * process runs the engine in place or processBypassed runs it on a copy and plays the delayed raw
 * input. runEngine applies gains and hands each channel to processChannel. processChannel fills
 * the input queue and calls runFrame whenever the queue reaches fftSize. runFrame analyses,
 * records history, shapes and resynthesises the bins, then overlap-adds. prepare,
 * readHeldMaterial, getHeldMaterialVersions and restoreHeldMaterial hold messageLock, and a
 * restored sound reaches the audio thread only through handover.
 */
#include "SpectralEngine.h"

#include "FrameAnalysis.h"

#include <algorithm>
#include <cmath>

using namespace EngineConstants;

namespace
{
    /** Non-finite input would poison the smoothing state and the history for good, and so would
        finite input loud enough to overflow squared magnitudes. */
    float sanitise (float sample) noexcept
    {
        // Infinities and NaN become 0; finite samples are clamped to ±inputLimit.
        return std::isfinite (sample) ? juce::jlimit (-inputLimit, inputLimit, sample) : 0.0f;
    }
}

SpectralEngine::SpectralEngine() = default;

void SpectralEngine::prepare (int numOutputChannels, int bufferChannels, const BlockSettings& settings)
{
    const juce::ScopedLock lock (messageLock);

    const auto count = juce::jmax (0, numOutputChannels);
    // The history is kept only when both the channel count and the sample rate are unchanged.
    const auto keepNimbre = (size_t) count == channels.size() && settings.sampleRate == preparedSampleRate;

    // A prepare at another rate or width forgets the history, but a restored sound that nothing
    // has been recorded over since is the project's frozen moment: it is built again.
    const auto holdsRestored = lastRestored != nullptr && ! channels.empty()
        && std::all_of (channels.begin(), channels.end(), [] (const ChannelSpectral& channel)
                        { return channel.recording != nullptr && channel.recording->holdsInstalled(); });

    channels.resize ((size_t) count);

    for (auto& channel : channels)
        channel.prepare (keepNimbre);

    // A sound restored before this prepare, or one the audio thread has not taken yet, is built
    // for this prepare's channels and rate and installed now: no audio runs during a prepare.
    auto toInstall = std::move (awaitingPrepare);

    // A history offered but not yet taken was built for the old channels and rate, so it is
    // rebuilt from its material. It takes precedence over awaitingPrepare; lastRestored is used
    // only when neither exists and the history is being dropped.
    if (auto untaken = handover.withdraw())
        toInstall = std::make_unique<HeldMaterial> (std::move (untaken->original));
    else if (toInstall == nullptr && holdsRestored && ! keepNimbre)
        toInstall = std::make_unique<HeldMaterial> (*lastRestored);

    if (toInstall != nullptr && count == 0)
    {
        // It stays waiting, and a later prepare with channels picks it up here.
        awaitingPrepare = std::move (toInstall);    // no channel to hold it yet
    }
    else if (toInstall != nullptr)
    {
        auto history = RestoredHistory::build (std::move (*toInstall), count, settings.sampleRate,
                                               analysisWindow, forwardFft);

        for (size_t c = 0; c < channels.size(); ++c)
            history->installInto (channels[c], c);
    }

    preparedSampleRate = settings.sampleRate;
    bypassDelay.prepare (numOutputChannels);
    // Both scales depend only on the transforms and the window, and are recomputed on every
    // prepare.
    measureRoundTripScale();
    computeOverlapScale();

    // Starting the previous values at the current settings means the first block ramps from
    // nothing stale.
    previousInputGain = SignalPath::decibelsToGain (settings.inputGainDb);
    previousSidechainGain = SignalPath::decibelsToGain (settings.scGainDb);
    previousOutputGain = SignalPath::decibelsToGain (settings.outputGainDb);
    previousDryWet = settings.dryWet;

    // With no previous path, enterPath leaves crossfadePosition at its end, so the first block
    // after a prepare plays without a fade.
    previousPath = Path::none;
    crossfadePosition = bypassCrossfadeSamples;
    fadeFrom.setSize (count, bypassCrossfadeSamples);
    // At least as wide as the host buffer so runOnCopy can copy every channel; runs are at most
    // bypassedRunSamples long.
    bypassedInput.setSize (juce::jmax (count, bufferChannels), bypassedRunSamples);
}

bool SpectralEngine::readHeldMaterial (HeldMaterial& material, std::vector<std::uint32_t>& versions) const
{
    const juce::ScopedLock lock (messageLock);
    versions.clear();

    // A restored sound not yet built or installed is what the instance holds: a host may save
    // the state again before it ever plays.
    const auto* pending = awaitingPrepare != nullptr ? awaitingPrepare.get()
                        : handover.peekOffered() != nullptr ? &handover.peekOffered()->material
                                                            : nullptr;

    if (pending != nullptr)
    {
        material = *pending;
        // This re-enters messageLock, which a juce::CriticalSection allows.
        versions = getHeldMaterialVersions();
        return true;
    }

    material.sampleRate = preparedSampleRate;
    material.channels.resize (channels.size());

    for (size_t c = 0; c < channels.size(); ++c)
    {
        versions.emplace_back();

        // False when a channel has no recording or its copy lost a race with the audio thread.
        if (channels[c].recording == nullptr || ! channels[c].recording->read (material.channels[c], versions.back()))
            return false;

        // Differing sizes mean a row was recorded between two channels' reads.
        if (material.channels[c].size() != material.channels.front().size())
            return false;
    }

    // The versions end with restoreCount, the same layout getHeldMaterialVersions returns, so the
    // two can be compared.
    versions.push_back (restoreCount);
    material.rows = channels.empty() ? 0 : channels.front().recording->getRows();
    // A size that disagrees with the row count means a record landed between read and getRows; no
    // channel also fails.
    return ! channels.empty()
        && material.channels.front().size() == (size_t) SourceRecording::samplesForRows (material.rows);
}

std::vector<std::uint32_t> SpectralEngine::getHeldMaterialVersions() const
{
    const juce::ScopedLock lock (messageLock);
    std::vector<std::uint32_t> versions;

    for (const auto& channel : channels)
        versions.push_back (channel.recording != nullptr ? channel.recording->getVersion() : 0u);

    versions.push_back (restoreCount);
    return versions;
}

void SpectralEngine::restoreHeldMaterial (HeldMaterial material)
{
    const juce::ScopedLock lock (messageLock);
    // Every restore changes the last version entry, even when the same material comes back.
    ++restoreCount;
    // A copy is kept so a later prepare at another rate or width can rebuild it.
    lastRestored = std::make_unique<HeldMaterial> (material);

    // The negated comparison also sends a NaN rate to wait for prepare.
    if (channels.empty() || ! (preparedSampleRate > 0.0f))
    {
        awaitingPrepare = std::make_unique<HeldMaterial> (std::move (material));
        return;
    }

    // Built here on the calling thread, so the audio thread only has to install it.
    handover.offer (RestoredHistory::build (std::move (material), (int) channels.size(), preparedSampleRate,
                                            analysisWindow, forwardFft));
}

void SpectralEngine::takeRestoredHistory() noexcept
{
    auto* history = handover.take();

    if (history == nullptr)
        return;

    // A history built for another channel count is not installed, but it is still marked installed
    // below.
    if ((size_t) history->numChannels() == channels.size())
        for (size_t c = 0; c < channels.size(); ++c)
            history->installInto (channels[c], c);

    history->installed.store (true, std::memory_order_release);
}

void SpectralEngine::measureRoundTripScale()
{
    std::vector<float> impulse (fftWorkSize, 0.0f);
    impulse[0] = 1.0f;

    forwardFft.performRealOnlyForwardTransform (impulse.data(), true);
    inverseFft.performRealOnlyInverseTransform (impulse.data());

    // An impulse at sample 0 comes back scaled by the round-trip gain, so d is that gain and
    // roundTripScale undoes it; a d near 0 falls back to 1 / fftSize.
    const auto d = impulse[0];
    roundTripScale = std::abs (d) > 1.0e-10f ? 1.0f / d : 1.0f / (float) fftSize;
}

void SpectralEngine::computeOverlapScale()
{
    const auto& window = analysisWindow.getTable();

    float largest = 0.0f;

    for (int k = 0; k < fftSize; ++k)
    {
        float sum = 0.0f;

        // The window is applied at both analysis and synthesis, so overlapping frames add up the
        // squared window at each offset k, k + hop and so on. The largest of these sums is scaled
        // to 1; the constant is used only when the window sums to about zero.
        for (int n = k; n < fftSize; n += hopSize)
            sum += window[(size_t) n] * window[(size_t) n];

        largest = juce::jmax (largest, sum);
    }

    overlapScale = largest > 1.0e-10f ? 1.0f / largest : 0.6666667f;
}

void SpectralEngine::process (juce::AudioBuffer<float>& buffer, const BusLayoutInfo& layout,
                              const BlockSettings& settings, DisplayFeeds& feeds) noexcept
{
    // Both paths take a waiting history first, so it is in place before any frame runs.
    takeRestoredHistory();

    const auto totalOutputs = juce::jmin (layout.totalOutputChannels, buffer.getNumChannels());
    // The number of this block's samples that still lie inside the crossfade.
    const auto fading = enterPath (Path::processed, buffer.getNumSamples());

    if (fading > 0)
    {
        // The bypassed path plays the raw input, but processed blocks only ever carry finite
        // samples: what fades out of the bypass line enters as the engine's input would.
        const auto fadeChannels = juce::jmin (totalOutputs, fadeFrom.getNumChannels());
        // Read before write moves the line, so fadeFrom holds exactly what playBack would have
        // given for this block.
        bypassDelay.peek (fadeFrom, fadeChannels, fading);

        for (int c = 0; c < fadeChannels; ++c)
            for (auto* sample = fadeFrom.getWritePointer (c), * end = sample + fading; sample != end; ++sample)
                *sample = sanitise (*sample);
    }

    // Written before runEngine overwrites the buffer in place, so the line keeps the raw input.
    bypassDelay.write (buffer, juce::jmin ((int) channels.size(), totalOutputs));
    runEngine (buffer, layout, settings, feeds);
    crossfade (buffer, totalOutputs, fading);
}

void SpectralEngine::processBypassed (juce::AudioBuffer<float>& buffer, const BusLayoutInfo& layout,
                                      const BlockSettings& settings) noexcept
{
    takeRestoredHistory();

    const auto fading = enterPath (Path::bypassed, buffer.getNumSamples());

    // The engine keeps running on a copy so its history and state continue, and fadeFrom receives
    // its output for the fade.
    runOnCopy (buffer, layout, settings, fading);
    // playBack both records this block and returns the delayed input; write is not called on this
    // path.
    bypassDelay.playBack (buffer, layout.totalOutputChannels);
    crossfade (buffer, juce::jmin (layout.totalOutputChannels, buffer.getNumChannels()), fading);
}

int SpectralEngine::enterPath (Path path, int numSamples) noexcept
{
    // A change during a crossfade starts a new one, from the pure output of the path left.
    if (previousPath != Path::none && path != previousPath)
        crossfadePosition = 0;

    previousPath = path;
    // Once crossfadePosition has reached bypassCrossfadeSamples, this gives 0 and crossfade does
    // nothing.
    return juce::jmin (numSamples, bypassCrossfadeSamples - crossfadePosition);
}

void SpectralEngine::crossfade (juce::AudioBuffer<float>& buffer, int totalOutputChannels, int count) noexcept
{
    if (count <= 0)
        return;

    const auto numChannels = juce::jmin (totalOutputChannels, fadeFrom.getNumChannels());

    for (int c = 0; c < numChannels; ++c)
    {
        auto* out = buffer.getWritePointer (c);
        const auto* from = fadeFrom.getReadPointer (c);

        for (int i = 0; i < count; ++i)
        {
            // Counting from position + 1 makes the last faded sample exactly 1. For example, a
            // fade of 4 weighs the new path 0.25, 0.5, 0.75 and 1.
            const auto w = (float) (crossfadePosition + i + 1) / (float) bypassCrossfadeSamples;
            out[i] = out[i] * w + from[i] * (1.0f - w);
        }
    }

    crossfadePosition += count;
}

void SpectralEngine::runOnCopy (const juce::AudioBuffer<float>& buffer, const BusLayoutInfo& layout,
                                const BlockSettings& settings, int fadeSamples) noexcept
{
    // Channels the copy cannot hold count as absent; a layout that needs them has been prepared.
    const auto width = juce::jmin (buffer.getNumChannels(), bypassedInput.getNumChannels());
    BusLayoutInfo copyLayout;
    copyLayout.totalOutputChannels = juce::jmin (layout.totalOutputChannels, width);
    copyLayout.mainInputChannels = juce::jmin (layout.mainInputChannels, width);
    // Sidechain channels get only the room left after the main inputs.
    copyLayout.sidechainChannels = juce::jmin (layout.sidechainChannels, width - copyLayout.mainInputChannels);

    const auto numSamples = buffer.getNumSamples();

    for (int start = 0; start < numSamples; start += bypassedRunSamples)
    {
        const auto count = juce::jmin (bypassedRunSamples, numSamples - start);
        // piece points into bypassedInput's memory, so no allocation happens per run.
        juce::AudioBuffer<float> piece (bypassedInput.getArrayOfWritePointers(), width, count);

        for (int c = 0; c < width; ++c)
            juce::FloatVectorOperations::copy (piece.getWritePointer (c), buffer.getReadPointer (c, start), count);

        // The caller's feeds are not written by the bypassed run.
        runEngine (piece, copyLayout, settings, unpublishedFeeds);

        if (start == 0)
            for (int c = 0; c < juce::jmin (copyLayout.totalOutputChannels, fadeFrom.getNumChannels()); ++c)
                fadeFrom.copyFrom (c, 0, piece, c, 0, fadeSamples);
    }
}

void SpectralEngine::runEngine (juce::AudioBuffer<float>& buffer, const BusLayoutInfo& layout,
                                const BlockSettings& settings, DisplayFeeds& feeds) noexcept
{
    const auto numSamples = buffer.getNumSamples();
    const auto bufferChannels = buffer.getNumChannels();
    const auto totalOutputs = juce::jmin (layout.totalOutputChannels, bufferChannels);
    const auto numCh = juce::jmin ((int) channels.size(), totalOutputs);

    const auto inputGain = SignalPath::decibelsToGain (settings.inputGainDb);
    const auto sidechainGain = SignalPath::decibelsToGain (settings.scGainDb);
    const auto outputGain = SignalPath::decibelsToGain (settings.outputGainDb);

    // The sidechain is a view of the channels after the main inputs, clamped to the buffer.
    const auto sidechainOffset = juce::jlimit (0, bufferChannels, layout.mainInputChannels);
    const auto sidechainChannels = juce::jlimit (0, bufferChannels - sidechainOffset, layout.sidechainChannels);
    juce::AudioBuffer<float> sidechain (buffer.getArrayOfWritePointers() + sidechainOffset, sidechainChannels, numSamples);
    feeds.sidechainActive.store (sidechainChannels > 0);

    FrameContext context;
    context.scrub = ScrubSettings::fromBlock (settings);
    context.morph = MorphSettings::fromBlock (settings);
    context.flags.frozen = context.scrub.frozen;
    context.flags.useSidechain = settings.source > 0.5f && sidechainChannels > 0;

    SignalPath::applyGainRamp (buffer, numCh, previousInputGain, inputGain);
    previousInputGain = inputGain;
    FeedWriter::publishPeaks (buffer, numCh, feeds.inputPeak, feeds.inputClipped);

    if (sidechainChannels > 0)
        SignalPath::applyGainRamp (sidechain, sidechainChannels, previousSidechainGain, sidechainGain);

    previousSidechainGain = sidechainGain;
    FeedWriter::publishPeaks (sidechain, sidechainChannels, feeds.sidechainPeak, feeds.sidechainClipped);

    DryMix mix;
    // Either end below 0.999 needs the dry signal, so a ramp back to fully wet still mixes until
    // it arrives.
    mix.needDry = settings.dryWet < 0.999f || previousDryWet < 0.999f;
    mix.start = previousDryWet;
    // The mix at sample i is start + i * step, which reaches the new dryWet at the next block's
    // first sample.
    mix.step = numSamples > 0 ? (settings.dryWet - previousDryWet) / (float) numSamples : 0.0f;
    mix.haunt = settings.haunt;

    // A mono track hears both sides of a stereo sidechain.
    const auto foldSidechain = layout.mainInputChannels == 1 && sidechainChannels == 2;

    for (int c = 0; c < numCh; ++c)
    {
        SidechainFeed feed;

        if (context.flags.useSidechain)
        {
            // Channel c reads sidechain channel c, or the last sidechain channel when there are
            // fewer.
            feed.first = sidechain.getReadPointer (juce::jmin (c, sidechainChannels - 1));
            feed.second = foldSidechain ? sidechain.getReadPointer (1) : nullptr;
        }

        processChannel (c, buffer.getWritePointer (c), feed, numSamples, context, mix, feeds);
    }

    previousDryWet = settings.dryWet;

    if (! channels.empty())
        feeds.wobbleDisplay.store (channels.front().wobbleOffset);

    // Output channels without a spectral channel are silenced.
    if (! buffer.hasBeenCleared())
        for (int c = numCh; c < totalOutputs; ++c)
            buffer.clear (c, 0, numSamples);

    SignalPath::applyGainRamp (buffer, numCh, previousOutputGain, outputGain);
    previousOutputGain = outputGain;

    FeedWriter::writeScope (buffer, numCh, feeds);
    FeedWriter::publishPeaks (buffer, numCh, feeds.outputPeak, feeds.outputClipped);
}

void SpectralEngine::processChannel (int channelIndex, float* samples, SidechainFeed sidechain, int numSamples,
                                     const FrameContext& context, const DryMix& mix, DisplayFeeds& feeds) noexcept
{
    auto& channel = channels[(size_t) channelIndex];

    // Samples go in up to the one that fills the queue, so each run ends at most with one frame.
    for (int start = 0; start < numSamples;)
    {
        // The samples still needed to fill the queue to fftSize. For example, a fill of 2000 and a
        // block of 100 give a run of 48. Its first 47 samples come from the old hop, the frame
        // runs, and the 48th takes the new hop's first sample.
        const auto untilFrame = fftSize - channel.inputFill;
        const auto count = juce::jmin (numSamples - start, untilFrame);
        auto* out = samples + start;

        takeInput (channel, out, sidechain.from (start), count, mix);

        // Every sample emits one wet sample; the one that completes the queue emits the new hop's first.
        const auto framed = count == untilFrame;
        const auto fromOldHop = framed ? count - 1 : count;
        std::copy_n (channel.outputBlock.begin() + channel.outputReadPos, fromOldHop, out);
        channel.outputReadPos += fromOldHop;

        if (framed)
        {
            runFrame (channel, channelIndex == 0, context, feeds);
            // overlapAdd has just reset outputReadPos to 0, so this reads sample 0 and leaves the
            // position at 1.
            out[count - 1] = channel.outputBlock[(size_t) channel.outputReadPos++];
        }

        if (mix.needDry)
        {
            for (int i = 0; i < count; ++i)
            {
                const auto m = mix.start + (float) (start + i) * mix.step;
                // hopDry is indexed from the run's start because takeInput filled it for this run
                // only.
                out[i] = out[i] * m + hopDry[(size_t) i] * (1.0f - m);
            }
        }

        start += count;
    }
}

void SpectralEngine::takeInput (ChannelSpectral& channel, const float* samples, SidechainFeed sidechain, int count,
                                const DryMix& mix) noexcept
{
    auto* fifo = channel.inputFifo.data() + channel.inputFill;

    for (int i = 0; i < count; ++i)
        fifo[i] = hopInput[(size_t) i] = sanitise (samples[i]);

    if (sidechain.first != nullptr)
    {
        for (int i = 0; i < count; ++i)
            hopSidechain[(size_t) i] = sanitise (sidechain.first[i]);

        if (sidechain.second != nullptr)
            for (int i = 0; i < count; ++i)
                hopSidechain[(size_t) i] = (hopSidechain[(size_t) i] + sanitise (sidechain.second[i])) * 0.5f;

        // The sidechain queue shares inputFill, so both queues stay the same length.
        std::copy_n (hopSidechain.begin(), count, channel.sidechainFifo.begin() + channel.inputFill);
    }

    channel.inputFill += count;

    // The rings run whatever the mix, so a mix that leaves fully wet plays the present input;
    // the dry sample is mixed only while needDry holds. Write, advance, then read the slot after:
    // the rings delay by dryRingSize - 1.
    const auto* alt = sidechain.first != nullptr ? hopSidechain.data() : hopInput.data();
    auto* dryMain = channel.dryMain.data();
    auto* dryAlt = channel.dryAlt.data();

    for (int i = 0; i < count; ++i)
    {
        dryMain[channel.dryPos] = hopInput[(size_t) i];
        dryAlt[channel.dryPos] = alt[i];
        channel.dryPos = (channel.dryPos + 1) % dryRingSize;
        // haunt blends the alternative ring over the main one. Without a sidechain both rings hold
        // the input, so haunt changes nothing.
        hopDry[(size_t) i] = dryAlt[channel.dryPos] * mix.haunt + dryMain[channel.dryPos] * (1.0f - mix.haunt);
    }
}

void SpectralEngine::runFrame (ChannelSpectral& channel, bool isFirstChannel, const FrameContext& context,
                               DisplayFeeds& feeds) noexcept
{
    const auto& flags = context.flags;

    loadFrames (channel, flags.useSidechain);
    analyse (channel.fftData.data());

    // The sidechain's history is captured and recorded only while not frozen. A row starts the
    // history when historyCount is 0.
    if (flags.useSidechain && ! flags.frozen)
    {
        analyse (channel.sidechainFftData.data());
        NimbreHistory::captureFrom (channel, channel.sidechainFftData.data());
        channel.recording->record (channel.sidechainFifo.data(), channel.historyCount == 0);
        NimbreHistory::push (channel);
    }

    NimbreHistory::scrubAndRebuild (channel, context.scrub, rebuildScratch);
    NimbreHistory::advanceHeldPhases (channel, context.scrub);

    morph.shapeBins (channel, context.morph, flags);

    // Without a sidechain the main input is recorded instead, only while channel.hasNimbre holds.
    if (! flags.useSidechain && ! flags.frozen && channel.hasNimbre)
    {
        channel.recording->record (channel.inputFifo.data(), channel.historyCount == 0);
        NimbreHistory::push (channel);
    }

    morph.applyWhisperAndDrift (channel, context.morph);
    morph.resynthesise (channel, context.morph, flags);

    synthesise (channel.fftData.data());

    // The display curves come from channel 0 alone.
    if (isFirstChannel)
        feedWriter.updateCurves (channel, feeds);

    overlapAdd (channel, flags.useSidechain);
}

void SpectralEngine::loadFrames (ChannelSpectral& channel, bool withSidechain) const noexcept
{
    // The forward transform reads the first fftSize values and writes the bins over them; the
    // upper half of the work buffers is never read.
    std::copy (channel.inputFifo.begin(), channel.inputFifo.end(), channel.fftData.begin());

    if (withSidechain)
        std::copy (channel.sidechainFifo.begin(), channel.sidechainFifo.end(), channel.sidechainFftData.begin());
}

void SpectralEngine::analyse (float* workBuffer) const noexcept
{
    analyseFrame (analysisWindow, forwardFft, workBuffer);
}

void SpectralEngine::synthesise (float* workBuffer) const noexcept
{
    inverseFft.performRealOnlyInverseTransform (workBuffer);

    // The framework's transforms round-trip at exactly 1 here, so the pass is usually skipped.
    if (roundTripScale != 1.0f)
        juce::FloatVectorOperations::multiply (workBuffer, roundTripScale, fftSize);

    // The same window is applied a second time here, which is why overlapScale sums squared window
    // values.
    analysisWindow.apply (workBuffer);
}

void SpectralEngine::overlapAdd (ChannelSpectral& channel, bool withSidechain) const noexcept
{
    auto* accum = channel.outputAccum.data();
    // The scaled frame is added over the previous frames' tails, and the first hopSize samples are
    // then complete.
    juce::FloatVectorOperations::addWithMultiply (accum, channel.fftData.data(), overlapScale, fftSize);

    std::copy (accum, accum + hopSize, channel.outputBlock.begin());
    channel.outputReadPos = 0;

    // Both queues and the accumulator shift down by one hop, and the accumulator's tail from
    // queueFillAfterFrame onward is cleared for later frames.
    std::copy (channel.inputFifo.begin() + hopSize, channel.inputFifo.end(), channel.inputFifo.begin());
    std::copy (accum + hopSize, accum + fftSize, accum);
    std::fill (accum + queueFillAfterFrame, accum + fftSize, 0.0f);

    if (withSidechain)
        std::copy (channel.sidechainFifo.begin() + hopSize, channel.sidechainFifo.end(), channel.sidechainFifo.begin());

    // The next frame therefore runs after fftSize - queueFillAfterFrame new samples.
    channel.inputFill = queueFillAfterFrame;
}
