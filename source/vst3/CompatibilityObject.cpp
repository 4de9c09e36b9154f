/*
 * Answers a host's queries on the compatibility object: queryInterface hands out this object only
 * for the compatibility and base interfaces, and getCompatibilityJSON writes an empty JSON array.
 */
#include "CompatibilityObject.h"

using namespace Steinberg;

tresult PLUGIN_API CompatibilityObject::queryInterface (const TUID requested, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;

    if (answerIfMatching (requested, IPluginCompatibility_iid, this, object)
        || answerIfMatching (requested, FUnknown_iid, this, object))
        return kResultOk;

    *object = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API CompatibilityObject::getCompatibilityJSON (IBStream* stream)
{
    if (stream == nullptr)
        return kInvalidArgument;

    char json[] = "[]";
    // The terminating zero byte is left out, so exactly two bytes go to the stream.
    const auto length = static_cast<int32> (sizeof (json) - 1);
    int32 written = 0;

    if (stream->write (json, length, &written) != kResultOk || written != length)
        return kResultFalse;

    return kResultOk;
}
