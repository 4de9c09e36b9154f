#pragma once

#include "PluginCompatibility.h"
#include "RefCountedObject.h"

#include <juce_core/juce_core.h>

/**
    The object of the factory's compatibility class. Hollowmere replaces no older plug-in, so its
    answer is the empty JSON array "[]".
*/
class CompatibilityObject final : public RefCountedObject<Steinberg::IPluginCompatibility>
{
public:
    CompatibilityObject() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requested, void** object) override;
    Steinberg::tresult PLUGIN_API getCompatibilityJSON (Steinberg::IBStream* stream) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompatibilityObject)
};
