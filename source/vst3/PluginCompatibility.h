#pragma once

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/base/ibstream.h>

/*
    The VST3 interface through which a plug-in names the older plug-in classes it replaces. The
    SDK headers that ship with JUCE 7.0.5 (3.7.2) predate it; this declaration carries the same
    identifier and method layout as later SDKs, so hosts that know the interface find it here.
*/
namespace Steinberg
{
    /** Category of the factory class whose objects implement IPluginCompatibility. */
    constexpr const char* kPluginCompatibilityClass = "Plugin Compatibility Class";

    /** Answers a host's question which plug-in classes this module replaces, as JSON: an array of
        objects { "New": class ID, "Old": [class IDs] }, each ID 32 upper-case hex digits.
    */
    class IPluginCompatibility : public FUnknown
    {
    public:
        /** Writes the JSON text (UTF-8, no terminator) to `stream`. */
        virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;
    };

    /** The interface's identifier, IPluginCompatibility_iid. */
    DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
}
