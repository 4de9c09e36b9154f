#pragma once

#include "EngineConstants.h"
#include "SourceRecording.h"

#include <array>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

/**
    A ring of spectra: rows of EngineConstants::numBins floats, all in one block so that pushes
    and rebuilds run over contiguous memory and a new instance makes one allocation per ring.
*/
class SpectrumHistory
{
public:
    /** Sizes the ring to a number of rows, every value 0. */
    void assignZeros (int numRows);

    float* operator[] (size_t row) noexcept                { return values.data() + row * EngineConstants::numBins; }
    const float* operator[] (size_t row) const noexcept    { return values.data() + row * EngineConstants::numBins; }

    size_t size() const noexcept                            { return numRows; }

    /** Exchanges the rows with another ring without copying or allocating. */
    void swap (SpectrumHistory& other) noexcept             { values.swap (other.values); std::swap (numRows, other.numRows); }

    /** A copy of one row. */
    std::vector<float> copyRow (size_t row) const;

private:
    std::vector<float> values;
    size_t numRows = 0;
};

/**
    The spectral state of one output channel: analysis queues, work buffers, the nimbre spectrum,
    its history rings and the dry rings. Magnitudes are in units of the unscaled 2048-point
    transform, phases in radians, positions in frames of 512 samples.

    Every vector is sized by prepare(); the audio thread only writes into them.
*/
struct ChannelSpectral
{
    ChannelSpectral() = default;
    ChannelSpectral (ChannelSpectral&&) noexcept = default;
    ChannelSpectral& operator= (ChannelSpectral&&) noexcept = default;

    /**
        Sizes and clears the queues, the overlap-add, the dry rings and the magnitude smoothing.
        The history, the held nimbre spectrum and the scrub position are cleared too unless
        `keepNimbre` is set (and the record already holds them), so that a host's re-activation
        keeps a frozen sound, its phases going on from where they were. The wobble oscillator
        always survives.
    */
    void prepare (bool keepNimbre);

    std::vector<float> inputFifo;
    std::vector<float> outputAccum;
    std::vector<float> fftData;
    std::vector<float> sidechainFifo;
    std::vector<float> sidechainFftData;
    std::vector<float> nimbreMag;
    std::vector<float> nimbrePhase;
    std::vector<float> shapedMag;
    std::vector<float> liveMag;
    std::vector<float> outputBlock;
    std::vector<float> dryMain;
    std::vector<float> dryAlt;
    int dryPos = 0;
    std::vector<float> smoothedMag;
    SpectrumHistory historyMag;
    SpectrumHistory historyPhase;

    /** The samples the history rows were analysed from; sized with the rest, shared with savers. */
    std::unique_ptr<SourceRecording> recording;

    int historyWritePos = 0;
    int historyCount = 0;
    float scrubPos = 0.0f;
    bool scrubPosValid = false;
    float wobblePhase = 0.0f;
    float wobbleOffset = 0.0f;
    int inputFill = EngineConstants::queueFillAfterFrame;
    int outputReadPos = 0;
    bool hasNimbre = false;

private:
    ChannelSpectral (const ChannelSpectral&) = delete;
    ChannelSpectral& operator= (const ChannelSpectral&) = delete;
};
