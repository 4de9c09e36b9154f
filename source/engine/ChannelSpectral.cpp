/*
 * Sizes and zeroes a channel's spectral buffers before playback; prepare either keeps or drops the
 * held history and nimbre spectrum, and SpectrumHistory keeps its rows back to back so that row r
 * starts at r * numBins.
 */
#include "ChannelSpectral.h"

namespace
{
    void assignZeros (std::vector<float>& v, int size)
    {
        v.assign (static_cast<std::size_t> (size), 0.0f);
    }
}

void SpectrumHistory::assignZeros (int rows)
{
    numRows = (size_t) rows;
    values.assign (numRows * (size_t) EngineConstants::numBins, 0.0f);
}

std::vector<float> SpectrumHistory::copyRow (size_t row) const
{
    const auto* first = (*this)[row];
    return { first, first + EngineConstants::numBins };
}

void ChannelSpectral::prepare (bool keepNimbre)
{
    using namespace EngineConstants;

    assignZeros (inputFifo, fftSize);
    assignZeros (outputAccum, fftSize);
    assignZeros (sidechainFifo, fftSize);
    assignZeros (fftData, fftWorkSize);
    assignZeros (sidechainFftData, fftWorkSize);
    assignZeros (shapedMag, numBins);
    assignZeros (liveMag, numBins);
    assignZeros (outputBlock, hopSize);
    assignZeros (smoothedMag, numBins);

    if (recording == nullptr)
        recording = std::make_unique<SourceRecording>();

    // A ring of another row count, as before the first prepare when it is empty, cannot hold a
    // kept history, so everything held is cleared even when keepNimbre is set.
    if (! keepNimbre || historyMag.size() != (size_t) historyRows)
    {
        recording->clear();
        assignZeros (nimbreMag, numBins);
        assignZeros (nimbrePhase, numBins);
        historyMag.assignZeros (historyRows);
        historyPhase.assignZeros (historyRows);
        historyWritePos = 0;
        historyCount = 0;
        hasNimbre = false;
        scrubPos = 0.0f;
        scrubPosValid = false;
    }

    // The zeroed input queue counts as holding fftSize - hopSize samples, the fill left after a
    // frame.
    inputFill = queueFillAfterFrame;
    outputReadPos = 0;

    assignZeros (dryMain, dryRingSize);
    assignZeros (dryAlt, dryRingSize);
    dryPos = 0;
}
