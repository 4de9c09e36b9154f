/*
 * Stores the analysed source samples in a ring of atomic floats cut into hop-sized chunks; chunk
 * maps any index, negative ones too, onto the ring. clear, record and install each bracket their
 * stores with beginChange and endChange, so version is odd while a change is under way. read
 * copies the newest rows' chunks plus the lead chunks in front of them, and succeeds only if the
 * version was even before the copy and unchanged after it. The ring holds exactly historyRows +
 * leadChunks chunks, which is what a full history of historyRows rows needs.
 */
#include "SourceRecording.h"

#include <algorithm>

using namespace EngineConstants;

SourceRecording::SourceRecording()
    : ring (new std::atomic<float>[(size_t) (ringChunks * hop)])
{
    for (int i = 0; i < ringChunks * hop; ++i)
        ring[(size_t) i].store (0.0f, std::memory_order_relaxed);
}

std::atomic<float>* SourceRecording::chunk (int index) const noexcept
{
    // Wraps both ways. For example, index -2 maps to chunk ringChunks - 2.
    return ring.get() + (size_t) (((index % ringChunks) + ringChunks) % ringChunks) * hop;
}

void SourceRecording::beginChange() noexcept
{
    version.store (version.load (std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    // The release fence orders the odd number before the data stores that follow. A reader whose
    // acquire fence comes after loading any of those stores therefore sees that the number moved.
    std::atomic_thread_fence (std::memory_order_release);
}

void SourceRecording::endChange() noexcept
{
    // The release store publishes every data store of the change together with the even number.
    version.store (version.load (std::memory_order_relaxed) + 1, std::memory_order_release);
}

void SourceRecording::clear() noexcept
{
    beginChange();
    rows.store (0, std::memory_order_relaxed);
    installed.store (false, std::memory_order_relaxed);
    endChange();
}

void SourceRecording::record (const float* frame, bool startsHistory) noexcept
{
    beginChange();

    const auto at = (newest.load (std::memory_order_relaxed) + 1) % ringChunks;
    // A row that starts the history writes its whole frame into chunks at - 3 .. at. A later row
    // writes only its newest hop, because the earlier chunks already hold the previous rows'
    // samples.
    const auto firstChunk = startsHistory ? 0 : leadChunks;

    for (int c = firstChunk; c <= leadChunks; ++c)
    {
        auto* destination = chunk (at - leadChunks + c);
        const auto* source = frame + c * hop;

        for (int i = 0; i < hop; ++i)
            destination[i].store (source[i], std::memory_order_relaxed);
    }

    newest.store (at, std::memory_order_relaxed);
    installed.store (false, std::memory_order_relaxed);
    rows.store (startsHistory ? 1 : std::min (rows.load (std::memory_order_relaxed) + 1, historyRows),
                std::memory_order_relaxed);
    endChange();
}

void SourceRecording::install (const float* samples, int rowCount) noexcept
{
    beginChange();

    const auto count = std::clamp (rowCount, 0, historyRows);
    // For example, 2 rows give last = 4: chunks 0..4 hold 5 * 512 = 2560 samples, matching
    // samplesForRows (2).
    const auto last = count + leadChunks - 1;    // the newest row's chunk, counted from the first

    for (int c = 0; c <= last && count > 0; ++c)
    {
        auto* destination = chunk (c);

        for (int i = 0; i < hop; ++i)
            destination[i].store (samples[c * hop + i], std::memory_order_relaxed);
    }

    // With no row, newest returns to its starting value, so the next record writes chunk 0.
    newest.store (count > 0 ? last % ringChunks : ringChunks - 1, std::memory_order_relaxed);
    rows.store (count, std::memory_order_relaxed);
    installed.store (count > 0, std::memory_order_relaxed);
    endChange();
}

bool SourceRecording::read (std::vector<float>& destination, std::uint32_t& versionRead) const
{
    const auto before = version.load (std::memory_order_acquire);
    const auto count = rows.load (std::memory_order_relaxed);

    if ((before & 1u) != 0 || count < 1)
        return false;

    destination.resize ((size_t) samplesForRows (count));
    // This index may be negative, for example newest 2 and 4 rows give -4; chunk wraps it.
    const auto first = newest.load (std::memory_order_relaxed) - (count - 1) - leadChunks;

    for (int c = 0; c < count + leadChunks; ++c)
    {
        const auto* source = chunk (first + c);
        auto* out = destination.data() + (size_t) (c * hop);

        for (int i = 0; i < hop; ++i)
            out[i] = source[i].load (std::memory_order_relaxed);
    }

    std::atomic_thread_fence (std::memory_order_acquire);
    versionRead = before;
    // An unchanged number after the acquire fence means no change overlapped the copy.
    return version.load (std::memory_order_relaxed) == before;
}
