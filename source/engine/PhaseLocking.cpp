#include "PhaseLocking.h"

#include "VectorKernels.h"

#include <algorithm>

using namespace EngineConstants;

void PhaseLocking::advance (const float* magnitude, const float* step, const float* recorded, float* phase,
                            Scratch& scratch) noexcept
{
    const auto& kernels = VectorKernelSets::active();
    auto* advanced = scratch.advanced.data();

    // Every bin by its own step: the peaks' new phases, and the whole frame when nothing peaks.
    std::copy (phase, phase + numBins, advanced);
    kernels.rotatePhases (advanced, step, numBins);

    if (kernels.partialOwners (magnitude, scratch.owner.data(), scratch.padded.data(), numBins))
        kernels.turnWithOwners (phase, step, recorded, advanced, scratch.owner.data(), numBins);
    else
        std::copy (advanced, advanced + numBins, phase);
}
