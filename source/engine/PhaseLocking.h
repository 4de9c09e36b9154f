#pragma once

#include "EngineConstants.h"

#include <array>

/**
    Keeps the bins of each partial of a frozen spectrum turning together.

    Terms, over the magnitudes of one frame's spectrum (bins 0 to 1024):
    - a peak is a bin b with magnitude > 0, above bin b - 1 (where there is one) and at least as
      high as bin b + 1 (where there is one): the centre of a partial;
    - every bin belongs to one peak, its owner: bins below the first peak to it, bins above the last
      peak to it, and between two neighbouring peaks p < q the lowest bin m of the smallest
      magnitude strictly between them splits the valley: p + 1 .. m - 1 belong to p, m .. q - 1 to q.

    A peak turns by its own recorded step; every other bin keeps the phase offset it was recorded
    with against its owner (both read in the same history row), so a partial's bins cannot drift
    apart however long it is held. Without any peak every bin turns by its own step.
*/
namespace PhaseLocking
{
    /** Per-frame working space, sized once with the engine. */
    struct Scratch
    {
        std::array<int, EngineConstants::numBins + 16> owner {};    // the peak each bin belongs to
        std::array<float, EngineConstants::numBins + 16> padded {};
        std::array<float, EngineConstants::numBins> advanced {};    // every bin turned by its own step
    };

    /**
        Advances one frame of frozen phases, in place.

        @param magnitude  this frame's magnitudes (non-negative), which decide the peaks and owners
        @param step       each bin's recorded turn over one hop, radians
        @param recorded   the history row the steps end on: the offsets between bins are taken there
        @param phase      in: where each bin starts; out: peaks at wrap (start + step), every other bin
                          b of peak p at wrap (phase[p] + (recorded[b] - recorded[p])); wrap (x) =
                          x - 2 pi floor ((x + pi) / 2 pi) in single precision
    */
    void advance (const float* magnitude, const float* step, const float* recorded, float* phase,
                  Scratch& scratch) noexcept;
}
