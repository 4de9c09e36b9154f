#pragma once

#include "processor/PluginProcessor.h"

/** Parameters as the editor reads them, straight from the processor's parameter tree. */
namespace ParameterValues
{
    /** The parameter's current value in its own units. */
    inline float realValue (HollowmereProcessor& processor, const char* parameterID)
    {
        return processor.apvts.getRawParameterValue (parameterID)->load();
    }

    /** The integer part of v + 0.5: the step a stepped parameter's value stands on. */
    inline int roundedValue (HollowmereProcessor& processor, const char* parameterID)
    {
        return (int) (realValue (processor, parameterID) + 0.5f);
    }
}
