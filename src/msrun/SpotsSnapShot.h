#pragma once

#include "base/LargePages.h"
#include "base/NDynamicArray.h"
#include "base/QRect.h"
#include "msrun/BaseSpot.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

class Gel;
class SpotsManager;

/// What a peak snapshot says of one peak: its identifier, its kind, whether it states that the
/// peak does not exist, and the peak object. A plain description that holds no reference.
class BaseSpotSnapShot
{
public:
    /// A snapshot stating that the peak id of kind does not exist (spot: the object, or null).
    [[nodiscard]] static BaseSpotSnapShot CreateAbsent(std::int32_t id, int kind, BaseSpot* spot);

    /// 1 charge group, 2 isotope in a group, 4 isotope on its own; 0 for a kind without
    /// snapshots.
    [[nodiscard]] int GetKind() const { return m_kind; }
    [[nodiscard]] BaseSpot* GetSpot() const { return m_spot; }
    [[nodiscard]] std::int32_t GetId() const { return m_id; }
    [[nodiscard]] bool IsAbsent() const { return m_absent; }

private:
    friend class SpotsSnapShot;

    BaseSpotSnapShot(BaseSpot* spot, std::int32_t id, int kind, bool absent)
        : m_spot(spot), m_id(id), m_kind(kind), m_absent(absent)
    {
    }

    BaseSpot* m_spot;
    std::int32_t m_id;
    int m_kind;
    bool m_absent;
};

/// The snapshots of several peaks, restored in one pass with one removal and addition step.
/// Each snapshot holds one counted reference on its peak, so a deleted peak object stays alive
/// for re-creation. The states of the peaks (kind, flags, position, values, links, outline or
/// charge) are packed into a byte stream in blocks of kBlock: each state is written as its
/// change from the one before it in the block, and fields at their defaults take no room; the
/// peak objects likewise, in a stream of their own. A snapshot of every peak of a large MS-Run
/// fills fresh memory, and each fresh page costs.
///
/// A restore that replaces every peak of an MS-Run leaves the snapshot in a whole form instead:
/// the peaks taken out stay as they are, links among them and all, and are only listed; the
/// snapshot's next restore puts them back as they are. The whole form stands for the packed
/// snapshot the restore would have left (GetCount and Get answer alike); any other use turns
/// it into that.
class SpotsSnapShot
{
public:
    SpotsSnapShot() = default;
    SpotsSnapShot(const SpotsSnapShot&) = delete;
    SpotsSnapShot& operator=(const SpotsSnapShot&) = delete;
    ~SpotsSnapShot();

    /// Replaces the held snapshots by full ones of spots, taken from the last to the first.
    void Capture(const NDynamicArray<BaseSpot*>& spots);
    /// Appends the absent snapshot; one of kind 0 is dropped.
    void Add(const BaseSpotSnapShot& snapshot);
    /// Puts the held state back into gel and keeps the state it replaced instead, in the order
    /// read (the last first).
    void Restore(Gel& gel);
    [[nodiscard]] int GetCount() const { return m_count; }
    /// Unpacks the block of the snapshot of index.
    [[nodiscard]] BaseSpotSnapShot Get(int index) const;

    /// Whether Restore may take the path of a restore that replaces every peak of an MS-Run
    /// (it ends in the same state as the peak-by-peak path); tests compare the two. On by
    /// default.
    static void SetWholeRunPath(bool on);
    /// How many restores have taken that path.
    [[nodiscard]] static int GetWholeRunRestores();
    /// How many of them have put back peaks of the whole form as they were.
    [[nodiscard]] static int GetWholeFormRestores();

private:
    class CreatedSpots;
    struct PeakState;
    struct WholeRun;

    /// An entry of the whole form: a peak taken out (its identifier and kind are its own) or
    /// one stated absent, with the identifier and kind it was stated with.
    struct Entry
    {
        BaseSpot* spot;
        std::int32_t id;
        std::int32_t kind;
    };

    /// Snapshots per block: a block unpacks on its own, in full.
    static constexpr int kBlock = 64;

    /// A growing byte stream in blocks from the large-page allocator, written through raw room.
    class Bytes
    {
    public:
        Bytes() = default;
        Bytes(const Bytes&) = delete;
        Bytes& operator=(const Bytes&) = delete;
        ~Bytes();

        /// prepare: the pages of new memory are provided at once (see PreparePages).
        void Reserve(std::size_t capacity, bool prepare = false);
        /// Room for at least bytes more at the end; Commit sets where the written bytes end.
        [[nodiscard]] std::uint8_t* Room(std::size_t bytes);
        void Commit(const std::uint8_t* end) { m_size = std::size_t(end - m_data); }
        [[nodiscard]] const std::uint8_t* GetData() const { return m_data; }
        [[nodiscard]] std::uint8_t* GetData() { return m_data; }
        [[nodiscard]] std::size_t GetSize() const { return m_size; }
        void Swap(Bytes& other) noexcept;

    private:
        std::uint8_t* m_data = nullptr;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
    };

    /// What the next state is written against: the last one of its block.
    struct Last
    {
        std::uintptr_t spot = 0;
        std::int32_t id = 0;
        QPoint position;
        std::int32_t area = 0;
        std::uint32_t values[SpotValue::kCount] = {};
    };

    /// A new block, its state written against the defaults.
    void StartBlock();
    /// Starts a new block when the last is full; the room for a state of at most bytes.
    [[nodiscard]] std::uint8_t* BeginItem(std::size_t bytes);
    /// Appends the peak object after its state, with a new counted reference unless the
    /// snapshot takes over one held elsewhere (counted false).
    void EndItem(BaseSpot* spot, bool counted);
    /// Appends a full snapshot of spot; false and nothing appended for a kind without
    /// snapshots.
    bool AddFull(BaseSpot& spot, bool counted = true);
    /// AddFull, annotations (when given) being the identifiers of the annotations linked to
    /// spot instead of those it is linked to now.
    [[gnu::always_inline]] bool AddFullWith(BaseSpot& spot, bool counted,
                                            const std::vector<std::int32_t>* annotations);
    void AddAbsent(std::int32_t id, int kind, BaseSpot* spot, bool counted = true);
    /// Lets the snapshots go without releasing their peaks: another snapshot took the
    /// references over.
    void HandOverReferences()
    {
        m_count = 0;
        m_present = 0;
    }
    /// The first pass of a restore that replaces every peak of the MS-Run of manager: when the
    /// snapshots stating peaks absent come first in the order read and name each peak of the
    /// MS-Run once, and no full snapshot names one of them (by identifier, link or object),
    /// takes their replaced states into replaced and the peaks into whole without a lookup.
    /// False, with replaced and the peaks as they were, when the snapshots are not such.
    /// taken gets the peaks of the MS-Run in the order read. When each may be taken out as it
    /// is, replaced is left in the whole form listing them instead of packed.
    bool TakeWholeRun(SpotsManager& manager, SpotsSnapShot& replaced, WholeRun& whole,
                      std::vector<BaseSpot*>& taken) const;
    /// Unpacks block into states, or only their peak objects, identifiers, kinds and whether
    /// absent unless whole; the count of its snapshots.
    int ReadBlock(int block, std::vector<PeakState>& states, bool whole = true) const;
    /// Puts state into spot; links resolve among gel's peaks and those created (only those
    /// on the whole-run path).
    static void RestoreItem(const PeakState& state, Gel& gel, BaseSpot& spot,
                            const CreatedSpots& created, const WholeRun& whole, int& hint,
                            std::vector<BaseSpot*>& members);
    void Swap(SpotsSnapShot& other) noexcept;
    /// Room in replaced for the packed states of a restore of this snapshot.
    void ReservePacked(SpotsSnapShot& replaced) const;

    // The whole form.
    [[nodiscard]] Entry* Kept() { return reinterpret_cast<Entry*>(m_bytes.GetData()); }
    [[nodiscard]] Entry* Made() { return reinterpret_cast<Entry*>(m_spots.GetData()); }
    [[nodiscard]] const Entry* Kept() const
    {
        return reinterpret_cast<const Entry*>(m_bytes.GetData());
    }
    [[nodiscard]] const Entry* Made() const
    {
        return reinterpret_cast<const Entry*>(m_spots.GetData());
    }
    /// Appends an entry to the stream.
    [[gnu::always_inline]] static void Append(Bytes& entries, const Entry& entry);
    /// Whether peak may be taken out as it is: a group without owner whose members are
    /// isotopes linked back to it, each further right than the one before, or an isotope
    /// without members whose outline is its rectangles; a restore would rebuild no link nor
    /// box of it otherwise. Counts the members and the isotopes with owner. Its linked
    /// annotations' identifiers are appended to annotations as the whole form keeps them.
    [[gnu::always_inline]] static bool MayKeepWhole(BaseSpot& peak, int index, int& members,
                                                    int& owned,
                                                    std::vector<std::int32_t>& annotations);
    /// Appends the identifiers of the annotations linked to peak as MayKeepWhole keeps them.
    [[gnu::noinline]] static void NoteAnnotations(const BaseSpot& peak, int index,
                                                  std::vector<std::int32_t>& annotations);
    /// The restore of the whole form when the MS-Run's list holds just the peaks stated
    /// absent, in their order one way or the other, under their identifiers (strictly rising
    /// or falling, none of them one of a peak taken out), each such that it may be taken out
    /// as it is; false, nothing changed, when not.
    bool RestoreWhole(Gel& gel);
    /// Puts the peak taken out back into gel as the packed path would (Attach, the annotations
    /// of ids linked again, a group's box and main isotopes found again from its members).
    static void PutBack(BaseSpot& spot, Gel& gel, std::span<const std::int32_t> ids);
    /// The annotations of the whole form by index of the peaks taken out: (index, where their
    /// count is in m_annotations), from the first.
    [[nodiscard]] std::vector<std::pair<int, std::size_t>> IndexAnnotations() const;
    /// Turns the whole form into the packed snapshot it stands for.
    void Pack();

    struct Block
    {
        std::uint32_t bytes; // where it starts in each stream
        std::uint32_t spots;
    };

    Bytes m_bytes;
    Bytes m_spots; // the peak objects, each with one counted reference, or null
    std::vector<Block> m_blocks;
    Last m_last;
    int m_count = 0;
    int m_present = 0; // snapshots that are not absent
    bool m_fullsFirst = true; // no full snapshot was added after an absent one
    // The identifiers of the full snapshots and those their links name, from low to high.
    std::int32_t m_fullLow = INT32_MAX;
    std::int32_t m_fullHigh = INT32_MIN;
    // The whole form: m_bytes holds m_present entries of the peaks taken out, in the order of
    // the stream they stand for; m_spots the others, stated absent. The identifiers of the
    // annotations linked to the peaks taken out: for each such peak its index, their count,
    // then them.
    bool m_whole = false;
    std::vector<std::int32_t> m_annotations;
};
