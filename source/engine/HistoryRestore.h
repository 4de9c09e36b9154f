#pragma once

#include "AnalysisWindow.h"
#include "ChannelSpectral.h"
#include "HeldMaterial.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <vector>

/**
    History rows rebuilt from a held sound away from the audio thread, waiting to be installed
    into the channels. Installing swaps the rings, so the audio thread neither allocates nor
    frees: the channels' previous rings leave with this object.
*/
struct RestoredHistory
{
    /**
        Conforms `original` to `numChannels` channels at `sampleRate` and analyses every row of
        it with the engine's window and forward transform, exactly as the frame routine analyses
        a frame, so that at the recorded rate the rows equal the recorded ones bit for bit.
    */
    static std::unique_ptr<RestoredHistory> build (HeldMaterial original, int numChannels, double sampleRate,
                                                   const AnalysisWindow& window, const juce::dsp::FFT& forwardFft);

    /** Makes channel `index` hold the sound as if it had just recorded it: its rings, row count,
        newest row as the nimbre spectrum, and the recording of its samples. */
    void installInto (ChannelSpectral& channel, size_t index) noexcept;

    int numChannels() const noexcept { return (int) magnitudes.size(); }

    HeldMaterial original;      // as restored, to be built again for another prepare
    HeldMaterial material;      // conformed to the channels and rate: the samples of the rows
    std::vector<SpectrumHistory> magnitudes, phases;

    /** Set by the audio thread once installed; the object is then free to go. */
    std::atomic<bool> installed { false };
};

/**
    Hands rebuilt histories to the audio thread without a lock. The message side owns every
    history; the audio thread takes the one on offer at a block boundary and marks it installed,
    and the message side frees installed ones at its next call.
*/
class HistoryHandover
{
public:
    HistoryHandover() = default;

    /** Offers a history, replacing (and freeing) one the audio thread has not taken yet. */
    void offer (std::unique_ptr<RestoredHistory> history);

    /** The offered history the audio thread has not taken; only while no audio runs. */
    std::unique_ptr<RestoredHistory> withdraw();

    /** The history on offer, taken or not; it stays valid until the next call of this side. */
    const RestoredHistory* peekOffered() const noexcept { return offered.load (std::memory_order_acquire); }

    /** Audio thread: the history on offer, now its own to install, or null. Mark it installed. */
    RestoredHistory* take() noexcept { return offered.exchange (nullptr, std::memory_order_acq_rel); }

private:
    void freeInstalled();
    std::unique_ptr<RestoredHistory> release (RestoredHistory* history);

    std::atomic<RestoredHistory*> offered { nullptr };
    std::vector<std::unique_ptr<RestoredHistory>> owned;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HistoryHandover)
};
