#include "msrun/SpotsSnapShot.h"

#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/GelMS.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"

#include <algorithm>
#include <span>
#include <utility>

namespace
{
/// Only the lower 31 bits name a peak within its MS-Run.
std::int32_t ResolvedId(const BaseSpot& spot)
{
    return spot.GetId() & 0x7fffffff;
}

/// Makes member a member of owner, leaving any other owner first so that both sides agree.
void Join(BaseSpot& owner, BaseSpot& member)
{
    if (member.GetParent() == &owner)
        return;
    if (BaseSpot* previous = member.GetParent())
        previous->RemoveChild(&member);
    owner.AddChild(&member);
}

/// The panes of an MS-Run redraw as one batch while it lives.
class PeakChangesScope
{
public:
    explicit PeakChangesScope(Gel& gel) : m_gel(gel) { GelHost::Get().BeginPeakChanges(gel); }
    PeakChangesScope(const PeakChangesScope&) = delete;
    PeakChangesScope& operator=(const PeakChangesScope&) = delete;
    ~PeakChangesScope() { GelHost::Get().EndPeakChanges(m_gel); }

private:
    Gel& m_gel;
};

bool HasSnapShot(int kind)
{
    return kind == BaseSpot::kCharge || kind == BaseSpot::kGroupedIsotope ||
           kind == BaseSpot::kLoneIsotope;
}
} // namespace

/// The peaks a restore has re-created so far, by identifier: open addressing over a table
/// sized once for the whole restore. The first peak of an identifier is kept.
class SpotsSnapShot::CreatedSpots
{
public:
    /// For at most count peaks, held in spots (which the table indexes).
    CreatedSpots(int count, const NDynamicArray<BaseSpot*>& spots) : m_spots(spots)
    {
        std::size_t size = 16;
        while (size < 2 * std::size_t(count))
            size *= 2;
        m_slots.resize(size);
        m_mask = size - 1;
    }

    /// After spot was appended to the list of peaks.
    void Add(BaseSpot* spot)
    {
        if (2 * (m_used + 1) > m_slots.size())
            Grow();
        if (Put(spot->GetId(), m_spots.GetCount()))
            ++m_used;
    }

    [[nodiscard]] BaseSpot* Find(std::int32_t id) const
    {
        for (std::size_t at = Slot(id);; at = (at + 1) & m_mask)
        {
            const Entry& entry = m_slots[at];
            if (entry.index == 0)
                return nullptr;
            if (entry.id == id)
                return m_spots[entry.index - 1];
        }
    }

private:
    struct Entry
    {
        std::int32_t id = 0;
        int index = 0; // in the list of peaks, plus one; 0 for a free slot
    };

    [[nodiscard]] std::size_t Slot(std::int32_t id) const
    {
        return std::size_t(std::uint32_t(id) * 2654435761u) & m_mask;
    }

    /// False when id is there already.
    bool Put(std::int32_t id, int index)
    {
        for (std::size_t at = Slot(id);; at = (at + 1) & m_mask)
        {
            Entry& entry = m_slots[at];
            if (entry.index == 0)
            {
                entry = {id, index};
                return true;
            }
            if (entry.id == id)
                return false;
        }
    }

    /// Twice the room, for more peaks than the table was made for.
    void Grow()
    {
        std::vector<Entry> old(2 * m_slots.size());
        old.swap(m_slots);
        m_mask = m_slots.size() - 1;
        for (const Entry& entry : old)
            if (entry.index != 0)
                (void)Put(entry.id, entry.index);
    }

    const NDynamicArray<BaseSpot*>& m_spots;
    std::vector<Entry> m_slots; // at most half full
    std::size_t m_mask;
    std::size_t m_used = 0;
};

BaseSpotSnapShot::BaseSpotSnapShot(BaseSpot* spot, std::int32_t id, int kind)
    : m_spot(spot), m_id(id), m_kind(std::int8_t(HasSnapShot(kind) ? kind : 0))
{
    if (m_spot != nullptr)
        m_spot->AddRef();
}

BaseSpotSnapShot::BaseSpotSnapShot(BaseSpotSnapShot&& other) noexcept
    : m_spot(std::exchange(other.m_spot, nullptr)),
      m_id(other.m_id),
      m_charge(other.m_charge),
      m_position(other.m_position),
      m_area(other.m_area),
      m_owner(other.m_owner),
      m_values(other.m_values),
      m_members(other.m_members),
      m_rects(other.m_rects),
      m_annotations(other.m_annotations),
      m_kind(other.m_kind),
      m_absent(other.m_absent),
      m_enabled(other.m_enabled),
      m_hasOwner(other.m_hasOwner),
      m_firstStatus(other.m_firstStatus),
      m_secondStatus(other.m_secondStatus)
{
}

BaseSpotSnapShot& BaseSpotSnapShot::operator=(BaseSpotSnapShot&& other) noexcept
{
    if (this != &other)
    {
        if (m_spot != nullptr)
            m_spot->Release();
        m_spot = std::exchange(other.m_spot, nullptr);
        m_id = other.m_id;
        m_kind = other.m_kind;
        m_charge = other.m_charge;
        m_absent = other.m_absent;
        m_enabled = other.m_enabled;
        m_hasOwner = other.m_hasOwner;
        m_firstStatus = other.m_firstStatus;
        m_secondStatus = other.m_secondStatus;
        m_position = other.m_position;
        m_area = other.m_area;
        m_values = other.m_values;
        m_owner = other.m_owner;
        m_members = other.m_members;
        m_rects = other.m_rects;
        m_annotations = other.m_annotations;
    }
    return *this;
}

BaseSpotSnapShot::~BaseSpotSnapShot()
{
    if (m_spot != nullptr)
        m_spot->Release();
}

BaseSpotSnapShot BaseSpotSnapShot::CreateAbsent(std::int32_t id, int kind, BaseSpot* spot)
{
    return BaseSpotSnapShot(spot, id, kind);
}

int BaseSpotSnapShot::GetKind() const
{
    if (m_kind != BaseSpot::kCharge && !m_absent)
        return m_hasOwner ? BaseSpot::kGroupedIsotope : BaseSpot::kLoneIsotope;
    return m_kind;
}

void SpotsSnapShot::Capture(const NDynamicArray<BaseSpot*>& spots)
{
    SpotsSnapShot empty;
    Swap(empty);
    m_items.reserve(std::size_t(spots.GetCount()));
    m_rects.reserve(std::size_t(spots.GetCount())); // most peaks are isotopes of one outline
    for (int i = spots.GetCount() - 1; i >= 0; --i)
        AddFull(*spots[i]);
}

void SpotsSnapShot::Add(BaseSpotSnapShot snapshot)
{
    if (snapshot.GetKind() == 0)
        return;
    if (m_reversed)
    {
        std::reverse(m_items.begin(), m_items.end());
        m_reversed = false;
    }
    if (!snapshot.IsAbsent())
        ++m_present;
    m_items.push_back(std::move(snapshot));
}

void SpotsSnapShot::AddFull(BaseSpot& spot)
{
    BaseSpotSnapShot item = MakeFull(spot);
    if (item.m_kind != 0)
        Add(std::move(item));
}

BaseSpotSnapShot SpotsSnapShot::MakeFull(BaseSpot& spot)
{
    BaseSpotSnapShot item(&spot, spot.GetId(), spot.GetKind());
    if (item.m_kind == 0)
        return item;
    item.m_absent = false;
    item.m_enabled = spot.IsEnabled();
    item.m_position = spot.GetPosition();
    item.m_values = spot.GetValues();
    item.m_area = spot.GetArea();
    const std::vector<Annotation*>& annotations = spot.GetLinkedAnnotations();
    if (!annotations.empty())
    {
        GelHost& host = GelHost::Get();
        item.m_annotations.first = std::uint32_t(m_annotations.size());
        for (Annotation* annotation : annotations)
        {
            const int id = host.GetAnnotationId(*annotation);
            if (id >= 0)
                m_annotations.push_back(id);
        }
        item.m_annotations.count =
            std::uint32_t(m_annotations.size()) - item.m_annotations.first;
    }
    const NDynamicArray<BaseSpot*>& children = spot.GetChildren();
    item.m_members.first = std::uint32_t(m_members.size());
    for (const BaseSpot* member : children)
        m_members.push_back(ResolvedId(*member));
    item.m_members.count = std::uint32_t(children.GetCount());
    if (const BaseSpot* owner = spot.GetParent())
    {
        item.m_owner = ResolvedId(*owner);
        item.m_hasOwner = true;
    }
    item.m_firstStatus = spot.GetFirstStatus();
    item.m_secondStatus = spot.GetSecondStatus();
    if (item.m_kind == BaseSpot::kCharge)
        item.m_charge = static_cast<const Charge&>(spot).GetCharge();
    else
    {
        const std::vector<QRect>& rects = static_cast<const Isotope&>(spot).GetRects();
        item.m_rects = {std::uint32_t(m_rects.size()), std::uint32_t(rects.size())};
        m_rects.insert(m_rects.end(), rects.begin(), rects.end());
    }
    return item;
}

void SpotsSnapShot::RestoreItem(const BaseSpotSnapShot& item, Gel& gel, BaseSpot& spot,
                                const CreatedSpots& created, int& hint,
                                std::vector<BaseSpot*>& members) const
{
    SpotsManager& manager = *gel.GetSpotsManager();
    // Links name peaks of the MS-Run or peaks this restore created (never both).
    const auto resolve = [&](std::int32_t wanted)
    {
        if (BaseSpot* made = created.Find(wanted))
            return made;
        return manager.FindSpotNear(wanted, hint);
    };

    if (item.m_kind == BaseSpot::kCharge)
        static_cast<Charge&>(spot).SetCharge(item.m_charge);
    spot.SetEnabled(item.m_enabled);
    spot.SetPosition(item.m_position.x, item.m_position.y);
    if (!item.m_absent)
        spot.GetValues() = item.m_values;
    spot.SetArea(item.m_area);
    if (item.m_annotations.count > 0)
    {
        NDynamicArray<int> ids(int(item.m_annotations.count));
        for (std::uint32_t i = 0; i < item.m_annotations.count; ++i)
            (void)ids.Add(m_annotations[item.m_annotations.first + i]);
        GelHost::Get().LinkAnnotations(gel, spot, ids);
    }

    BaseSpot* owner = item.m_hasOwner ? resolve(item.m_owner) : nullptr;
    if (owner != spot.GetParent())
    {
        if (BaseSpot* present = spot.GetParent())
            present->RemoveChild(&spot);
        if (owner != nullptr)
            Join(*owner, spot);
    }

    // Most peaks have no members to restore nor any to drop.
    if (item.m_members.count > 0 || spot.GetChildren().GetCount() > 0)
    {
        members.clear();
        for (std::uint32_t i = 0; i < item.m_members.count; ++i)
            if (BaseSpot* member = resolve(m_members[item.m_members.first + i]))
            {
                members.push_back(member);
                Join(spot, *member);
            }
        // From the last: a removal moves only the members already looked at.
        const NDynamicArray<BaseSpot*>& present = spot.GetChildren();
        for (int i = present.GetCount() - 1; i >= 0; --i)
            if (std::find(members.begin(), members.end(), present[i]) == members.end())
                spot.RemoveChild(present[i]);
    }

    // The setters take flags; the stored bytes are put back as they were.
    spot.SetFirstStatus(item.m_firstStatus != 0);
    spot.SetSecondStatus(item.m_secondStatus != 0);
    // After the position, so that an empty outline becomes the restored position's pixel.
    if (item.m_kind != BaseSpot::kCharge)
        static_cast<Isotope&>(spot).SetRectsFrom(
            std::span<const QRect>(m_rects).subspan(item.m_rects.first, item.m_rects.count));
}

void SpotsSnapShot::Swap(SpotsSnapShot& other) noexcept
{
    m_items.swap(other.m_items);
    std::swap(m_reversed, other.m_reversed);
    std::swap(m_present, other.m_present);
    m_members.swap(other.m_members);
    m_rects.swap(other.m_rects);
    m_annotations.swap(other.m_annotations);
}

void SpotsSnapShot::Restore(Gel& gel)
{
    GelHost& host = GelHost::Get();
    host.ClearSheetSelectionShowing(gel);
    const PeakChangesScope batch(gel);
    SpotsManager& manager = *gel.GetSpotsManager();

    // The state replaced takes the place of each item as it is read, so a detection, which
    // swaps every peak of the MS-Run, needs no second set of items; only the lists are new.
    const int count = GetCount();
    SpotsSnapShot replaced;
    replaced.m_members.reserve(m_members.size());
    replaced.m_rects.reserve(m_rects.size());
    NDynamicArray<BaseSpot*> removed;
    NDynamicArray<BaseSpot*> created(m_present);
    CreatedSpots createdById(m_present, created);
    std::vector<BaseSpot*> members;
    bool dropped = false;
    // Snapshots list their peaks in order of identifiers, mostly: each search starts where
    // the previous one ended.
    int hint = 0;
    int linkHint = 0;
    for (int i = count - 1; i >= 0; --i)
    {
        BaseSpotSnapShot& held = At(i);
        if (BaseSpot* found = manager.FindSpotNear(held.GetId(), hint))
        {
            BaseSpotSnapShot present = replaced.MakeFull(*found);
            if (held.IsAbsent())
                (void)removed.Add(found);
            else
                RestoreItem(held, gel, *found, createdById, linkHint, members);
            dropped = dropped || present.m_kind == 0;
            replaced.m_present += present.m_kind != 0 ? 1 : 0;
            held = std::move(present);
            continue;
        }
        BaseSpot* kept = held.GetSpot();
        BaseSpotSnapShot absent = BaseSpotSnapShot::CreateAbsent(held.GetId(), held.GetKind(), kept);
        if (!held.IsAbsent())
        {
            BaseSpot* spot = kept;
            if (spot != nullptr)
                spot->Attach();
            else
                spot = GelMS::CreateSpot(held.GetKind());
            if (spot != nullptr)
            {
                spot->SetGel(&gel);
                spot->SetId(held.GetId());
                RestoreItem(held, gel, *spot, createdById, linkHint, members);
                if (created.Add(spot))
                    createdById.Add(spot);
            }
        }
        held = std::move(absent);
    }
    // The items now run from the first read to the last: the reverse of their former order.
    m_reversed = !m_reversed;
    if (dropped)
        std::erase_if(m_items, [](const BaseSpotSnapShot& item) { return item.m_kind == 0; });
    m_present = replaced.m_present;
    m_members.swap(replaced.m_members);
    m_rects.swap(replaced.m_rects);
    m_annotations.swap(replaced.m_annotations);

    gel.AddSpots(&removed, created, false, false);

    for (BaseSpot* spot : created)
        if (spot->GetKind() == BaseSpot::kCharge)
            static_cast<Charge*>(spot)->UpdateFromIsotopes();
    host.SelectSpotsInSheet(gel, created);
}
