#pragma once

#include "base/NFilePath.h"
#include "msrun/MSImageFile.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class NFile;

/// Where the codes of each level start in the stored rows of one MS image file, kept in memory:
/// per row the entry of the row coder's index (VectorCoder::Reader::IndexRow), made by one full
/// decode of the row. A worker thread of its own, at low priority, indexes the rows; a row is
/// published only once its entry is complete, and a row whose decode fails stays unindexed.
/// Readers look rows up from any thread while it runs.
class MSImageRowIndex
{
public:
    /// Over the rows of an opened file; entries below skipRows (kept decoded elsewhere) and
    /// rows of size 0 are not indexed. onComplete (may be empty) runs on the thread that
    /// completes the index.
    MSImageRowIndex(const NFilePath& path, int width, int levels,
                    const std::vector<MSImageFile::RowInfo>& rows, int skipRows,
                    std::function<void()> onComplete);
    /// Stops the worker.
    ~MSImageRowIndex();
    MSImageRowIndex(const MSImageRowIndex&) = delete;
    MSImageRowIndex& operator=(const MSImageRowIndex&) = delete;

    /// Starts the worker unless it runs or the index is complete.
    void Start();
    /// Stops the worker and waits for it: at most the row it is indexing is finished.
    void Stop();
    /// Indexes up to rowLimit rows not yet indexed on the calling thread (all for a negative
    /// limit), after stopping the worker.
    void Build(int rowLimit);
    /// Holds every worker before its first row until as many Release calls as Hold calls came.
    static void Hold();
    static void Release();
    /// The worker takes these entry ranges (first, last) first, replacing those given before.
    void Prioritize(std::vector<std::pair<int, int>> ranges);

    /// The index entry of a row, or null while it has none.
    [[nodiscard]] const std::uint32_t* Find(int entry) const
    {
        if (m_slots == 0 || m_states[std::size_t(entry)].load(std::memory_order_acquire) != kIndexed)
            return nullptr;
        return EntryOf(entry);
    }
    /// Room for the entry of a row not yet indexed, which the caller fills by a full decode at
    /// resolution 0 and then gives to Publish; null when the row is taken or indexed.
    [[nodiscard]] std::uint32_t* Claim(int entry);
    /// Ends a Claim: the entry is indexed when complete, else unindexed for good.
    void Publish(int entry, bool complete);

    [[nodiscard]] bool IsComplete() const { return m_complete.load(std::memory_order_acquire); }
    /// Bytes the index holds in memory.
    [[nodiscard]] std::size_t GetBytes() const;
    /// Rows whose full decode failed, and the fault of the first of them.
    [[nodiscard]] int GetDamagedRows() const;
    [[nodiscard]] std::string GetDamage() const;

private:
    enum State : std::uint8_t
    {
        kEmpty = 0,
        kTaken = 1,
        kIndexed = 2,
        kUnindexed = 3,
    };

    /// Where the entry of a row that is indexed or may be lies.
    [[nodiscard]] std::uint32_t* EntryOf(int entry) const
    {
        const std::size_t place = m_places ? std::size_t(m_places[std::size_t(entry)])
                                           : std::size_t(entry - m_firstPlaced);
        return m_entries.get() + place * std::size_t(m_slots);
    }
    void Run();
    /// The next row to index, taken; -1 when none is left.
    int TakeNext();
    /// Indexes a taken row; false, with the row given back untaken, when the worker was told
    /// to stop while it decoded the row.
    bool IndexRow(NFile& file, VectorCoder::Reader& coder, NVector<std::int32_t>& row, int entry);
    /// Counts a row done; runs the completion when it was the last.
    void Done();

    NFilePath m_path;
    int m_width = 0;
    int m_levels = 0;
    const std::vector<MSImageFile::RowInfo>& m_rows; // the file's table, which outlives the index
    int m_slots = 0; // per row
    std::unique_ptr<std::uint32_t[]> m_entries; // one block; a row's part is written once
    // Per row, its part of m_entries if it has one; null when the rows that have one are all
    // those from m_firstPlaced on, in order.
    std::unique_ptr<std::uint32_t[]> m_places;
    int m_firstPlaced = 0;
    std::size_t m_placeCount = 0; // rows that have a part
    std::unique_ptr<std::atomic<std::uint8_t>[]> m_states;
    std::atomic<int> m_left{0}; // rows neither indexed nor given up
    std::atomic<bool> m_complete{false};
    std::function<void()> m_onComplete;

    mutable std::mutex m_lock; // guards what follows
    std::vector<std::pair<int, int>> m_priority;
    int m_next = 0; // rows before it are taken or done
    int m_damagedRows = 0;
    std::string m_damage;

    std::atomic<bool> m_stop{false};
    std::thread m_worker;
};
