#pragma once

#include "EngineConstants.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/**
    The source samples a channel analysed for the rows of its history: the 2048-sample frame of
    the oldest retained row and the 512 new samples of every later one, taken from the analysis
    queue exactly as analysed (after gains, limits and the mono fold). Analysing them again with
    the same window and transform gives the rows back bit for bit, so a frozen sound can be saved
    as samples and rebuilt.

    The audio thread records; any other thread may read a consistent copy at any moment without
    waiting for it: every change is bracketed by a sequence number (odd while writing), a reader
    copies and then checks that the number did not move. All shared values are atomics, so a
    reader that loses the race gets a torn copy it throws away, never undefined behaviour.
*/
class SourceRecording
{
public:
    /** Samples the newest `rows` rows were analysed from: one frame plus a hop per later row. */
    static constexpr int samplesForRows (int rows) noexcept
    {
        return (rows - 1) * EngineConstants::hopSize + EngineConstants::fftSize;
    }

    SourceRecording();

    /** Forgets every row. Not while another thread records. */
    void clear() noexcept;

    /**
        Notes the frame of a row about to be pushed (fftSize samples, oldest first). A row that
        starts an empty history keeps its whole frame; a later row keeps its 512 new samples, its
        first 1536 being those of the rows before it. After a break in recording (Freeze off
        again, a Source switch, a prepare that kept the history) that is not quite what was
        analysed: those rows come back close, not exact.
    */
    void record (const float* frame, bool startsHistory) noexcept;

    /** Replaces the recording with `rows` rows' samples (samplesForRows (rows) of them). */
    void install (const float* samples, int rows) noexcept;

    /** True while the recording is what install() put there: nothing recorded or cleared since. */
    bool holdsInstalled() const noexcept { return installed.load (std::memory_order_acquire); }

    /** Rows recorded, up to EngineConstants::historyRows (as of the last completed change). */
    int getRows() const noexcept { return rows.load (std::memory_order_acquire); }

    /** A number that changes with every change of the recording; even when no change is under way. */
    std::uint32_t getVersion() const noexcept { return version.load (std::memory_order_acquire); }

    /**
        Copies the samples of every recorded row, oldest first, into `destination` (resized) and
        their version into `versionRead`. False when the recording changed during the copy, or
        holds no row.
    */
    bool read (std::vector<float>& destination, std::uint32_t& versionRead) const;

private:
    static constexpr int hop = EngineConstants::hopSize;
    static constexpr int leadChunks = (EngineConstants::fftSize - hop) / hop;     // 3
    static constexpr int ringChunks = EngineConstants::historyRows + leadChunks;

    std::atomic<float>* chunk (int index) const noexcept;
    void beginChange() noexcept;
    void endChange() noexcept;

    std::unique_ptr<std::atomic<float>[]> ring;    // ringChunks chunks of `hop` samples
    std::atomic<int> newest { ringChunks - 1 };   // chunk of the newest row
    std::atomic<int> rows { 0 };
    std::atomic<std::uint32_t> version { 0 };
    std::atomic<bool> installed { false };
};
