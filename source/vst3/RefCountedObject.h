#pragma once

#include <pluginterfaces/base/funknown.h>

#include <atomic>
#include <cstring>

/**
    Reference counting for the module's own VST3 objects: an object starts with the one reference
    its creator holds and deletes itself when the last one is released. Derived classes answer
    queryInterface with answerIfMatching.
*/
template <typename Interface>
class RefCountedObject : public Interface
{
public:
    RefCountedObject() = default;
    virtual ~RefCountedObject() = default;

    Steinberg::uint32 PLUGIN_API addRef() override
    {
        return ++refCount;
    }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;

        if (remaining == 0)
            delete this;

        return remaining;
    }

protected:
    /** Hands out `answer` (with a new reference) when `requested` is `offered`. */
    bool answerIfMatching (const Steinberg::TUID requested, const Steinberg::TUID offered,
                           Steinberg::FUnknown* answer, void** result)
    {
        if (std::memcmp (requested, offered, sizeof (Steinberg::TUID)) != 0)
            return false;

        answer->addRef();
        *result = answer;
        return true;
    }

private:
    std::atomic<Steinberg::uint32> refCount { 1 };

    RefCountedObject (const RefCountedObject&) = delete;
    RefCountedObject& operator= (const RefCountedObject&) = delete;
};
