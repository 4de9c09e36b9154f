#pragma once

// The forward half of every frame, shared by the frame routine and the rebuild of a restored
// history, so that both analyse a frame with the same bits.

#include "AnalysisWindow.h"

#include <juce_dsp/juce_dsp.h>

/** Windows a frame of fftSize samples in place and transforms it into interleaved bins. */
inline void analyseFrame (const AnalysisWindow& window, const juce::dsp::FFT& forwardFft, float* workBuffer) noexcept
{
    window.apply (workBuffer);
    forwardFft.performRealOnlyForwardTransform (workBuffer, true);
}
