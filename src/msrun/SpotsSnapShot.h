#pragma once

#include "base/LargePages.h"
#include "base/NDynamicArray.h"
#include "base/QRect.h"
#include "msrun/BaseSpot.h"

#include <cstdint>
#include <vector>

class Gel;

/// The state of one peak, enough to put it back: identity, kind, values, links and status, with
/// a group's charge or an isotope's outline. Held by value in a SpotsSnapShot, which keeps the
/// members, outlines and annotations of all its peaks in shared lists. Holds one counted
/// reference on the peak, so a deleted peak object stays alive for re-creation.
class BaseSpotSnapShot
{
public:
    BaseSpotSnapShot(BaseSpotSnapShot&& other) noexcept;
    BaseSpotSnapShot& operator=(BaseSpotSnapShot&& other) noexcept;
    BaseSpotSnapShot(const BaseSpotSnapShot&) = delete;
    BaseSpotSnapShot& operator=(const BaseSpotSnapShot&) = delete;
    ~BaseSpotSnapShot();

    /// A snapshot stating that the peak id of kind does not exist (spot: the object, or null).
    [[nodiscard]] static BaseSpotSnapShot CreateAbsent(std::int32_t id, int kind, BaseSpot* spot);

    /// 1 charge group, 2 isotope in a group, 4 isotope on its own; 0 for a kind without
    /// snapshots.
    [[nodiscard]] int GetKind() const;
    [[nodiscard]] BaseSpot* GetSpot() const { return m_spot; }
    [[nodiscard]] std::int32_t GetId() const { return m_id; }
    [[nodiscard]] bool IsAbsent() const { return m_absent; }
    [[nodiscard]] bool HasOwner() const { return m_hasOwner; }

private:
    friend class SpotsSnapShot;

    /// A range of one of the snapshot's shared lists.
    struct Range
    {
        std::uint32_t first = 0;
        std::uint32_t count = 0;
    };

    BaseSpotSnapShot(BaseSpot* spot, std::int32_t id, int kind);

    // Ordered so that the item packs into 104 bytes: a snapshot of a whole MS-Run holds one per
    // peak, all in fresh memory.
    BaseSpot* m_spot; // one counted reference, or null
    std::int32_t m_id;
    std::int32_t m_charge = -1; // a group's
    QPoint m_position;
    std::int32_t m_area = 0;
    std::int32_t m_owner = 0; // the owner's identifier within the MS-Run
    SpotValue m_values;
    Range m_members;     // of the members list
    Range m_rects;       // of the outlines list
    Range m_annotations; // of the annotations list
    std::int8_t m_kind;  // as stored: 0 when the peak's kind has no snapshot
    bool m_absent = true;
    bool m_enabled = true;
    bool m_hasOwner = false;
    std::uint8_t m_firstStatus = 0;
    std::uint8_t m_secondStatus = 0;
};

/// The snapshots of several peaks, restored in one pass with one removal and addition step.
class SpotsSnapShot
{
public:
    SpotsSnapShot() = default;
    SpotsSnapShot(const SpotsSnapShot&) = delete;
    SpotsSnapShot& operator=(const SpotsSnapShot&) = delete;

    /// Replaces the held snapshots by full ones of spots, taken from the last to the first.
    void Capture(const NDynamicArray<BaseSpot*>& spots);
    /// Appends a snapshot; one of kind 0 is dropped.
    void Add(BaseSpotSnapShot snapshot);
    /// Puts the held state back into gel and keeps the state it replaced in its place.
    void Restore(Gel& gel);
    [[nodiscard]] int GetCount() const { return int(m_items.size()); }
    [[nodiscard]] const BaseSpotSnapShot& Get(int index) const { return At(index); }

private:
    class CreatedSpots;

    /// The item of index in the order of Get, wherever the storage holds it.
    [[nodiscard]] BaseSpotSnapShot& At(int index)
    {
        return m_items[std::size_t(m_reversed ? GetCount() - 1 - index : index)];
    }
    [[nodiscard]] const BaseSpotSnapShot& At(int index) const
    {
        return m_items[std::size_t(m_reversed ? GetCount() - 1 - index : index)];
    }
    /// A full snapshot of spot, its lists appended to this one's (kind 0 and no lists for a
    /// kind without snapshots).
    [[nodiscard]] BaseSpotSnapShot MakeFull(BaseSpot& spot);
    /// Appends a full snapshot of spot (nothing for a kind without snapshots).
    void AddFull(BaseSpot& spot);
    /// Puts the state of item into spot; links resolve among gel's peaks and those created.
    /// members: scratch room for the members found.
    void RestoreItem(const BaseSpotSnapShot& item, Gel& gel, BaseSpot& spot,
                     const CreatedSpots& created, int& hint,
                     std::vector<BaseSpot*>& members) const;
    void Swap(SpotsSnapShot& other) noexcept;

    // A restore writes the replaced state over the items it reads, the last first: the storage
    // then holds the items in reverse order. A snapshot of every peak of a large MS-Run fills
    // megabytes of fresh memory at once: large pages spare most of its faults.
    std::vector<BaseSpotSnapShot, LargePageAllocator<BaseSpotSnapShot>> m_items;
    bool m_reversed = false;
    int m_present = 0; // items that are not absent
    std::vector<std::int32_t> m_members; // identifiers within the MS-Run
    std::vector<QRect> m_rects;
    std::vector<int> m_annotations;
};
