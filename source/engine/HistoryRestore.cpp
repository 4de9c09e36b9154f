/*
 * Rebuilds history rings from held material away from the audio thread and passes them over
 * through one atomic pointer. build analyses the rows, the message side offers the result, and the
 * audio thread takes it, calls installInto per channel and sets installed. The message side's next
 * offer or withdraw frees every installed object.
 */
#include "HistoryRestore.h"

#include "FrameAnalysis.h"
#include "SourceRecording.h"
#include "VectorKernels.h"

#include <algorithm>

using namespace EngineConstants;

std::unique_ptr<RestoredHistory> RestoredHistory::build (HeldMaterial original, int numChannels, double sampleRate,
                                                         const AnalysisWindow& window, const juce::dsp::FFT& forwardFft)
{
    auto history = std::make_unique<RestoredHistory>();
    // Conformed before `original` is moved from, since conformedTo reads it.
    history->material = original.conformedTo (numChannels, sampleRate);
    history->original = std::move (original);

    const auto& material = history->material;
    std::vector<float> work ((size_t) fftWorkSize, 0.0f);

    for (const auto& samples : material.channels)
    {
        history->magnitudes.emplace_back();
        history->phases.emplace_back();
        auto& magnitudes = history->magnitudes.back();
        auto& phases = history->phases.back();
        magnitudes.assignZeros (historyRows);
        phases.assignZeros (historyRows);

        for (int row = 0; row < material.rows; ++row)
        {
            // Row r's frame starts r hops into the samples and spans fftSize of them; ring rows
            // from material.rows on stay 0.
            std::copy_n (samples.data() + row * hopSize, fftSize, work.data());
            analyseFrame (window, forwardFft, work.data());
            VectorKernelSets::active().polar (work.data(), magnitudes[(size_t) row], phases[(size_t) row], numBins);
        }
    }

    return history;
}

void RestoredHistory::installInto (ChannelSpectral& channel, size_t index) noexcept
{
    const auto rows = material.rows;
    const auto newest = (size_t) (rows - 1);

    channel.historyMag.swap (magnitudes[index]);
    channel.historyPhase.swap (phases[index]);
    channel.historyCount = rows;
    // The next push lands after the newest row; a full ring of 512 rows wraps to 0, where the
    // oldest row sits.
    channel.historyWritePos = rows % historyRows;
    std::copy_n (channel.historyMag[newest], numBins, channel.nimbreMag.begin());
    std::copy_n (channel.historyPhase[newest], numBins, channel.nimbrePhase.begin());
    channel.hasNimbre = true;
    channel.scrubPosValid = false;

    if (channel.recording != nullptr)
        channel.recording->install (material.channels[index].data(), rows);
}

void HistoryHandover::offer (std::unique_ptr<RestoredHistory> history)
{
    // Installed histories go first, and the new one joins `owned` before it is published.
    freeInstalled();
    auto* raw = history.get();
    owned.push_back (std::move (history));

    // A history still on offer was never taken, so the audio thread does not hold it and it is
    // freed here.
    if (auto* untaken = offered.exchange (raw, std::memory_order_acq_rel))
        release (untaken);
}

std::unique_ptr<RestoredHistory> HistoryHandover::withdraw()
{
    auto result = release (offered.exchange (nullptr, std::memory_order_acq_rel));
    freeInstalled();
    return result;
}

std::unique_ptr<RestoredHistory> HistoryHandover::release (RestoredHistory* history)
{
    const auto found = std::find_if (owned.begin(), owned.end(), [history] (const auto& h) { return h.get() == history; });

    // A null or unknown pointer gives an empty result; a found one leaves `owned` with its
    // ownership.
    if (history == nullptr || found == owned.end())
        return {};

    auto result = std::move (*found);
    owned.erase (found);
    return result;
}

void HistoryHandover::freeInstalled()
{
    owned.erase (std::remove_if (owned.begin(), owned.end(),
                                 [] (const auto& h) { return h->installed.load (std::memory_order_acquire); }),
                 owned.end());
}
