/*
 * Implements an in-memory IBStream over the public text member, with one cursor shared by read,
 * write, seek and tell. Writes overwrite from the cursor and grow the string as needed. Reads copy
 * what lies between the cursor and the end. queryInterface hands out this same object for both
 * IBStream and FUnknown, counting a reference that never frees it.
 */
#pragma once

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

/**
    A VST3 stream over a std::string, for reading what a plug-in object writes (a compatibility
    answer, for one). Lives on the caller's stack: the reference count is kept for form only and
    never deletes the object.
*/
class StringStream final : public Steinberg::IBStream
{
public:
    std::string text;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID requested, void** object) override
    {
        if (object == nullptr)
            return Steinberg::kInvalidArgument;

        /* Interface IDs are compared byte for byte over the whole TUID. */
        if (std::memcmp (requested, Steinberg::IBStream_iid, sizeof (Steinberg::TUID)) == 0
            || std::memcmp (requested, Steinberg::FUnknown_iid, sizeof (Steinberg::TUID)) == 0)
        {
            addRef();
            *object = this;
            return Steinberg::kResultOk;
        }

        *object = nullptr;
        return Steinberg::kNoInterface;
    }

    Steinberg::uint32 PLUGIN_API addRef() override  { return ++references; }
    Steinberg::uint32 PLUGIN_API release() override { return --references; }

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
    {
        if (buffer == nullptr || numBytes < 0)
            return Steinberg::kInvalidArgument;

        /* The cursor may sit past the end after a seek; min then makes available zero, so a read
           there copies nothing and still returns kResultOk. Example: a 10-byte text at position 6
           asked for 8 bytes gives count 4 and leaves position at 10. */
        const auto available = text.size() - std::min (text.size(), position);
        const auto count = std::min (available, static_cast<size_t> (numBytes));
        std::memcpy (buffer, text.data() + position, count);
        position += count;

        if (numBytesRead != nullptr)
            *numBytesRead = static_cast<Steinberg::int32> (count);

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
    {
        if (buffer == nullptr || numBytes < 0)
            return Steinberg::kInvalidArgument;

        const auto count = static_cast<size_t> (numBytes);

        /* Writing past the end, including after a seek beyond it, grows the string, and resize
           fills the gap with zero characters. Example: size 4, position 6, 3 bytes written gives
           size 9, with bytes 4 and 5 zero. */
        if (text.size() < position + count)
            text.resize (position + count);

        std::memcpy (&text[position], buffer, count);
        position += count;

        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 offset, Steinberg::int32 mode, Steinberg::int64* result) override
    {
        /* Any mode other than kIBSeekCur or kIBSeekEnd counts from the start. A negative target is
           refused and leaves the cursor where it was; a target beyond the end is accepted. */
        const auto base = mode == kIBSeekCur ? static_cast<Steinberg::int64> (position)
                        : mode == kIBSeekEnd ? static_cast<Steinberg::int64> (text.size())
                                             : 0;

        if (base + offset < 0)
            return Steinberg::kInvalidArgument;

        position = static_cast<size_t> (base + offset);

        if (result != nullptr)
            *result = static_cast<Steinberg::int64> (position);

        return Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* result) override
    {
        if (result == nullptr)
            return Steinberg::kInvalidArgument;

        *result = static_cast<Steinberg::int64> (position);
        return Steinberg::kResultOk;
    }

private:
    size_t position = 0;
    std::atomic<Steinberg::uint32> references { 1 };
};
