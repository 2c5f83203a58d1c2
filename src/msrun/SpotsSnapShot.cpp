#include "msrun/SpotsSnapShot.h"

#include "msrun/Charge.h"
#include "msrun/Gel.h"
#include "msrun/GelHost.h"
#include "msrun/GelMS.h"
#include "msrun/Isotope.h"
#include "msrun/SpotsManager.h"

namespace
{
/// Only the lower 31 bits name a peak within its MS-Run.
std::int32_t ResolvedId(const SpotID& id)
{
    return id.spotId & 0x7fffffff;
}

BaseSpot* Resolve(Gel& gel, const SpotID& id, const CreatedSpots& created)
{
    const std::int32_t wanted = ResolvedId(id);
    if (BaseSpot* found = gel.GetSpotsManager()->FindSpot(wanted))
        return found;
    const auto made = created.find(wanted);
    return made != created.end() ? made->second : nullptr;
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
} // namespace

BaseSpotSnapShot::BaseSpotSnapShot(BaseSpot* spot, std::int32_t id, int kind)
    : m_spot(spot), m_id(id), m_kind(kind)
{
    if (m_spot != nullptr)
        m_spot->AddRef();
}

BaseSpotSnapShot::~BaseSpotSnapShot()
{
    if (m_spot != nullptr)
        m_spot->Release();
}

void BaseSpotSnapShot::Capture(const BaseSpot& spot)
{
    m_absent = false;
    m_enabled = spot.IsEnabled();
    m_position = spot.GetPosition();
    m_values = spot.GetValues().Clone();
    m_area = spot.GetArea();
    GelHost& host = GelHost::Get();
    for (Annotation* annotation : spot.GetLinkedAnnotations())
    {
        const int id = host.GetAnnotationId(*annotation);
        if (id >= 0)
            (void)m_annotations.Add(id);
    }
    for (BaseSpot* member : spot.GetChildren())
        m_members.push_back(std::make_unique<SpotID>(*member));
    if (spot.GetParent() != nullptr)
        m_owner = std::make_unique<SpotID>(*spot.GetParent());
    m_firstStatus = spot.GetFirstStatus();
    m_secondStatus = spot.GetSecondStatus();
}

void BaseSpotSnapShot::Restore(Gel& gel, BaseSpot& spot, const CreatedSpots& created)
{
    spot.SetEnabled(m_enabled);
    spot.SetPosition(m_position.x, m_position.y);
    if (m_values != nullptr)
        spot.GetValues() = *m_values;
    spot.SetArea(m_area);
    if (m_annotations.GetCount() > 0)
        GelHost::Get().LinkAnnotations(gel, spot, m_annotations);

    BaseSpot* owner = m_owner != nullptr ? Resolve(gel, *m_owner, created) : nullptr;
    if (owner != spot.GetParent())
    {
        if (BaseSpot* present = spot.GetParent())
            present->RemoveChild(&spot);
        if (owner != nullptr)
            Join(*owner, spot);
    }

    NDynamicArray<BaseSpot*> members(int(m_members.size()));
    for (const auto& id : m_members)
        if (BaseSpot* member = Resolve(gel, *id, created))
        {
            (void)members.Add(member);
            Join(spot, *member);
        }
    NDynamicArray<BaseSpot*> present(spot.GetChildren());
    for (int i = present.GetCount() - 1; i >= 0; --i)
        if (members.IndexOf(present[i]) < 0)
            spot.RemoveChild(present[i]);

    // The setters take flags; the stored bytes are put back as they were.
    spot.SetFirstStatus(m_firstStatus != 0);
    spot.SetSecondStatus(m_secondStatus != 0);
}

std::unique_ptr<BaseSpotSnapShot> BaseSpotSnapShot::Create(BaseSpot& spot)
{
    switch (spot.GetKind())
    {
    case BaseSpot::kCharge:
        return std::make_unique<ChargeSnapShot>(spot);
    case BaseSpot::kGroupedIsotope:
    case BaseSpot::kLoneIsotope:
        return std::make_unique<IsotopeSnapShot>(spot);
    default:
        return nullptr;
    }
}

std::unique_ptr<BaseSpotSnapShot> BaseSpotSnapShot::CreateAbsent(std::int32_t id, int kind,
                                                                 BaseSpot* spot)
{
    switch (kind)
    {
    case BaseSpot::kCharge:
        return std::make_unique<ChargeSnapShot>(spot, id);
    case BaseSpot::kGroupedIsotope:
    case BaseSpot::kLoneIsotope:
        return std::make_unique<IsotopeSnapShot>(spot, id, kind);
    default:
        return nullptr;
    }
}

ChargeSnapShot::ChargeSnapShot(BaseSpot* spot, std::int32_t id)
    : BaseSpotSnapShot(spot, id, BaseSpot::kCharge)
{
}

ChargeSnapShot::ChargeSnapShot(BaseSpot& charge)
    : BaseSpotSnapShot(&charge, charge.GetId(), BaseSpot::kCharge)
{
    Capture(charge);
    m_charge = static_cast<const Charge&>(charge).GetCharge();
}

void ChargeSnapShot::Restore(Gel& gel, BaseSpot& spot, const CreatedSpots& created)
{
    static_cast<Charge&>(spot).SetCharge(m_charge);
    BaseSpotSnapShot::Restore(gel, spot, created);
}

IsotopeSnapShot::IsotopeSnapShot(BaseSpot* spot, std::int32_t id, int kind)
    : BaseSpotSnapShot(spot, id, kind)
{
}

IsotopeSnapShot::IsotopeSnapShot(BaseSpot& isotope)
    : BaseSpotSnapShot(&isotope, isotope.GetId(), isotope.GetKind())
{
    Capture(isotope);
    m_rects = static_cast<const Isotope&>(isotope).GetRects();
}

void IsotopeSnapShot::Restore(Gel& gel, BaseSpot& spot, const CreatedSpots& created)
{
    auto& isotope = static_cast<Isotope&>(spot);
    BaseSpotSnapShot::Restore(gel, spot, created);
    // After the position, so that an empty outline becomes the restored position's pixel.
    isotope.SetRects(m_rects);
}

int IsotopeSnapShot::GetKind() const
{
    if (IsAbsent())
        return GetStoredKind();
    return HasOwner() ? BaseSpot::kGroupedIsotope : BaseSpot::kLoneIsotope;
}

SpotsSnapShot::~SpotsSnapShot()
{
    Clear();
}

void SpotsSnapShot::Clear()
{
    for (BaseSpotSnapShot* item : m_items)
        delete item;
    m_items.RemoveLast(m_items.GetCount());
}

void SpotsSnapShot::Capture(const NDynamicArray<BaseSpot*>& spots)
{
    Clear();
    for (int i = spots.GetCount() - 1; i >= 0; --i)
        Add(BaseSpotSnapShot::Create(*spots[i]));
}

void SpotsSnapShot::Add(std::unique_ptr<BaseSpotSnapShot> snapshot)
{
    if (snapshot == nullptr)
        return;
    if (!m_items.Add(snapshot.get()))
        throw QMemoryException();
    (void)snapshot.release();
}

void SpotsSnapShot::Restore(Gel& gel)
{
    GelHost& host = GelHost::Get();
    host.ClearSheetSelectionShowing(gel);
    SpotsManager& manager = *gel.GetSpotsManager();

    // Sized for the whole snapshot at once: a detection swaps every peak of the MS-Run.
    const int count = m_items.GetCount();
    SpotsSnapShot replacement;
    (void)replacement.m_items.SetCapacity(count, false);
    NDynamicArray<BaseSpot*> removed;
    NDynamicArray<BaseSpot*> created(count);
    CreatedSpots createdById;
    createdById.reserve(std::size_t(count));
    for (int i = count - 1; i >= 0; --i)
    {
        BaseSpotSnapShot& held = *m_items[i];
        if (BaseSpot* found = manager.FindSpot(held.GetId()))
        {
            replacement.Add(BaseSpotSnapShot::Create(*found));
            if (held.IsAbsent())
                (void)removed.Add(found);
            else
                held.Restore(gel, *found, createdById);
            continue;
        }
        BaseSpot* kept = held.GetSpot();
        replacement.Add(BaseSpotSnapShot::CreateAbsent(held.GetId(), held.GetKind(), kept));
        if (held.IsAbsent())
            continue;
        BaseSpot* spot = kept;
        if (spot != nullptr)
            spot->Attach();
        else
            spot = GelMS::CreateSpot(held.GetKind());
        if (spot == nullptr)
            continue;
        spot->SetGel(&gel);
        spot->SetId(held.GetId());
        held.Restore(gel, *spot, createdById);
        (void)created.Add(spot);
        (void)createdById.emplace(spot->GetId(), spot);
    }
    gel.AddSpots(&removed, created, false, false);

    for (BaseSpot* spot : created)
        if (spot->GetKind() == BaseSpot::kCharge)
            static_cast<Charge*>(spot)->UpdateFromIsotopes();
    host.SelectSpotsInSheet(gel, created);

    Clear();
    m_items.Swap(replacement.m_items);
}
