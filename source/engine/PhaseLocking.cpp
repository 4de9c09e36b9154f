#include "PhaseLocking.h"

#include "VectorKernels.h"

#include <algorithm>

using namespace EngineConstants;

namespace
{
    /**
        Fills owner[b] with the peak bin b belongs to; false when there is no peak.

        The magnitudes are non-negative, so between two neighbouring peaks they can only fall (or
        stay), then rise strictly into the next peak: a strict rise that did not go on rising would
        make a peak. The smallest magnitude between them therefore first appears just after the
        valley's last fall (or at the first bin after the left peak when nothing falls), and a bin
        belongs to the right-hand peak exactly when no fall lies between it and that peak.
    */
    bool findOwners (const float* magnitude, int* owner) noexcept
    {
        // Upward: the nearest peak at or below each bin, -1 below the first.
        auto below = -1;

        for (int b = 0; b < numBins; ++b)
        {
            const auto m = magnitude[b];
            const auto peak = (m > 0.0f) & (b == 0 || m > magnitude[b - 1]) & (b == numBins - 1 || m >= magnitude[b + 1]);
            below = peak ? b : below;
            owner[b] = below;
        }

        if (below < 0)
            return false;

        // Downward: `above` is the nearest peak above the bin, and `rising` says that nothing falls
        // between the bin and it.
        auto above = -1;
        auto rising = false;

        for (int b = numBins - 1; b >= 0; --b)
        {
            if (owner[b] == b)
            {
                above = b;
                rising = true;
                continue;
            }

            if (above >= 0 && (rising || owner[b] < 0))
                owner[b] = above;

            rising = rising && ! (b > 0 && magnitude[b] < magnitude[b - 1]);
        }

        return true;
    }
}

void PhaseLocking::advance (const float* magnitude, const float* step, const float* recorded, float* phase,
                            Scratch& scratch) noexcept
{
    const auto& kernels = VectorKernelSets::active();
    auto* advanced = scratch.advanced.data();
    auto* owner = scratch.owner.data();
    auto* turn = scratch.turn.data();

    // Every bin by its own step: the peaks' new phases, and the whole frame when nothing peaks.
    std::copy (phase, phase + numBins, advanced);
    kernels.rotatePhases (advanced, step, numBins);

    if (! findOwners (magnitude, owner))
    {
        std::copy (advanced, advanced + numBins, phase);
        return;
    }

    // A peak turns from its start by its step again (the same sum as above, so the same bits);
    // every other bin from its owner's new phase by its recorded offset to the owner.
    for (int b = 0; b < numBins; ++b)
    {
        const auto o = owner[b];
        const auto isPeak = o == b;
        turn[b] = isPeak ? step[b] : recorded[b] - recorded[o];
        phase[b] = isPeak ? phase[b] : advanced[o];
    }

    kernels.rotatePhases (phase, turn, numBins);
}
