/*
 * Keeps a group of isotope peaks in step with its members: their order by x, the enclosing box,
 * the two isotope pointers and the group's position. Adding or removing a member updates the list
 * and box at once, and while no main isotope is set the position follows the box centre. AddChild
 * does not choose the main isotopes, so UpdateFromIsotopes or UpdateFromMembers has to run once
 * the list has settled. Hit tests use the links between neighbouring members and so rely on the x
 * order. Rows of text carry member identifiers, not peaks; ReadRow hands them back unlinked.
 */
#include "msrun/Charge.h"

#include "base/NBigString.h"
#include "base/NException.h"
#include "base/NNumberStr.h"
#include "msrun/Gel.h"
#include "msrun/Isotope.h"
#include "msrun/IsotopeModel.h"
#include "msrun/SpotsManager.h"

#include <algorithm>
#include <cmath>

namespace
{
/// Widens box to take in bounds: an empty box takes bounds as they are, empty bounds add nothing.
inline void WidenBox(QRect& box, const QRect& bounds)
{
    // Minimum and maximum against an empty box would pull its own coordinates into the result, so
    // emptiness is tested first. A box from 10 to 20 widened by bounds from 15 to 30 spans 10 to
    // 30.
    if (box.IsEmpty())
        box = bounds;
    else if (!bounds.IsEmpty())
    {
        box.left = std::min(box.left, bounds.left);
        box.top = std::min(box.top, bounds.top);
        box.right = std::max(box.right, bounds.right);
        box.bottom = std::max(box.bottom, bounds.bottom);
    }
}
} // namespace

const NRuntimeInfo Charge::s_runtimeInfo("Charge");

Charge::~Charge() = default;

int Charge::RuntimeDistance(const NRuntimeInfo& info) const
{
    return RuntimeClass::Distance(this, info);
}

void* Charge::RuntimeCast(const NRuntimeInfo& info)
{
    return RuntimeClass::Cast(this, info);
}

const NRuntimeInfo& Charge::GetRuntimeInfo() const
{
    return s_runtimeInfo;
}

BaseSpot* Charge::Clone(Gel* target) const
{
    auto* copy = new Charge();
    copy->CopyFrom(target, *this);
    copy->m_charge = m_charge;
    copy->m_box = m_box;
    // The main isotopes are the target's peaks of the same identifiers: the source's own
    // members belong to another MS-Run.
    SpotsManager* spots = target != nullptr ? target->GetSpotsManager() : nullptr;
    const auto counterpart = [&](const BaseSpot* member) -> BaseSpot*
    {
        if (member == nullptr || spots == nullptr)
            return nullptr;
        BaseSpot* found = spots->FindSpot(member->GetId());
        // A peak with the right identifier but another parent is refused, so both pointers name a
        // member of the copy or stay null.
        return found != nullptr && found->GetParent() == copy ? found : nullptr;
    };
    copy->m_mainIsotope = counterpart(m_mainIsotope);
    copy->m_monoisotopicIsotope = counterpart(m_monoisotopicIsotope);
    return copy;
}

void Charge::MoveToBoxCentre()
{
    const QPoint size = m_box.GetSize();
    SetPositionFields(m_box.left + size.x / 2, m_box.top + size.y / 2);
}

void Charge::MoveBy(const QPoint& offset)
{
    SetPositionFields(GetX() + offset.x, GetY() + offset.y);
    m_box.Translate(offset);
}

void Charge::AddChild(BaseSpot* member)
{
    NDynamicArray<BaseSpot*>& members = Children();
    if (member == nullptr || members.IndexOf(member) >= 0)
        return;
    // Members mostly join from left to right: the new one then goes last.
    const int count = members.GetCount();
    // The comparison is strict, so a member with the same x as the last one goes through the
    // search and lands before its equals: with 10, 20, 30 and a new 20, the search stops at 10 and
    // at becomes 1.
    if (count == 0 || members[count - 1]->GetX() < member->GetX())
    {
        if (!members.Add(member))
            throw QMemoryException();
    }
    else
    {
        // Stays 0 when no member has a smaller x, which puts the new one first. The last member is
        // not tested again, as the branch above has ruled it out.
        int at = 0;
        for (int i = count - 2; i >= 0; --i)
            if (members[i]->GetX() < member->GetX())
            {
                at = i + 1;
                break;
            }
        // Appended, then moved down to its place: the list is short.
        if (!members.Add(member))
            throw QMemoryException();
        for (int i = count; i > at; --i)
            members[i] = members[i - 1];
        members[at] = member;
    }
    // Parent and box change only once the member is in the list, so a failed Add leaves them as
    // they were.
    member->SetParent(this);
    WidenBox(m_box, member->GetBounds());
    if (m_mainIsotope == nullptr)
        MoveToBoxCentre();
    GeometryChanged();
}

int Charge::RemoveChild(BaseSpot* member)
{
    NDynamicArray<BaseSpot*>& members = Children();
    const int index = members.IndexOf(member);
    if (index < 0)
        return -1;
    // The pointers may name only members, so they are cleared along with the removal. No
    // replacement is chosen here: without a main isotope the position goes to the box centre until
    // UpdateFromIsotopes picks one.
    if (m_mainIsotope == member)
        m_mainIsotope = nullptr;
    if (m_monoisotopicIsotope == member)
        m_monoisotopicIsotope = nullptr;
    members.RemoveAt(index);
    member->SetParent(nullptr);
    // Another member may share the edge that the removed one touched, so the box is rebuilt from
    // those that remain.
    m_box = kEmptyRect;
    for (const BaseSpot* m : members)
        m_box.Unite(m->GetBounds());
    if (m_mainIsotope == nullptr)
        MoveToBoxCentre();
    GeometryChanged();
    return index;
}

void Charge::RemoveAllChildren()
{
    NDynamicArray<BaseSpot*>& members = Children();
    if (members.GetCount() == 0)
        return;
    for (int i = members.GetCount() - 1; i >= 0; --i)
        members[i]->SetParent(nullptr);
    members.RemoveLast(members.GetCount());
    m_mainIsotope = nullptr;
    m_monoisotopicIsotope = nullptr;
    m_box = kEmptyRect;
    MoveToBoxCentre();
    GeometryChanged();
}

bool Charge::KeepsChildrenWithout(const NDynamicArray<BaseSpot*>* without, bool any) const
{
    // Gaps are measured between the members that remain, so taking out a middle one pairs its
    // neighbours: at charge 2, m/z 500.0, 500.5 and 501.0 without the middle leave a gap of 1.0,
    // which is bad.
    NDynamicArray<const BaseSpot*> kept;
    for (const BaseSpot* m : GetChildren())
        if (without == nullptr || without->IndexOf(const_cast<BaseSpot*>(m)) < 0)
            if (!kept.Add(m))
                throw QMemoryException();
    if (kept.GetCount() < 2)
        return false;
    // At charge 2 the spacing is 0.5 and the tolerance 0.075, so gaps from about 0.425 to 0.575
    // are good.
    const double spacing = 1.0 / m_charge;
    const double tolerance = 0.15 / m_charge;
    bool good = false;
    bool bad = false;
    double previous = 0.0;
    for (int i = 0; i < kept.GetCount(); ++i)
    {
        // Without a gel the values stay kNoValue, and a pair of those cannot fit the spacing, so
        // it counts as bad.
        double values[2] = {kNoValue, kNoValue};
        if (const Gel* gel = GetGel())
            gel->PixelToValue(kept[i]->GetPosition(), values);
        if (i > 0)
        {
            // A charge of 0 or below has no spacing: every pair is bad.
            if (m_charge > 0 && std::fabs(std::fabs(values[0] - previous) - spacing) <= tolerance)
                good = true;
            else
                bad = true;
        }
        previous = values[0];
    }
    return any ? good : !bad;
}

int Charge::CentreRow() const
{
    // The largest top and smallest bottom bound the rows all members share: rows 10 to 20 and 14
    // to 30 share 14 to 20, giving row 17. Without a shared row the bounds cross and their middle
    // is still used: 10 to 12 and 20 to 30 give 16.
    int top = m_box.top;
    int bottom = m_box.bottom;
    for (const BaseSpot* m : GetChildren())
    {
        top = std::max(top, m->GetBounds().top);
        bottom = std::min(bottom, m->GetBounds().bottom);
    }
    return int(std::lround((double(top) + bottom) / 2.0));
}

bool Charge::FindLinkNear(const QRect& rect, bool centreMode, int& link) const
{
    link = -1;
    const NDynamicArray<BaseSpot*>& members = GetChildren();
    if (members.GetCount() == 0)
        return false;
    if (members.GetCount() == 1)
        return rect.Contains(members[0]->GetPosition());
    const int row = centreMode ? 0 : CentreRow();
    for (int i = members.GetCount() - 1; i >= 1; --i)
    {
        const BaseSpot& lower = *members[i - 1];
        const BaseSpot& upper = *members[i];
        const QPoint a = centreMode ? lower.GetPosition() : QPoint(lower.GetBounds().right, row);
        const QPoint b = centreMode ? upper.GetPosition() : QPoint(upper.GetBounds().left, row);
        if (rect.SegmentIntersects(a, b))
        {
            link = i - 1;
            return true;
        }
    }
    return false;
}

bool Charge::LinkMeets(const QRect& rect, bool byPosition) const
{
    int link = -1;
    return FindLinkNear(rect, byPosition, link);
}

bool Charge::IsInRegion(const QRect& region, bool byPosition) const
{
    return LinkMeets(region, byPosition);
}

bool Charge::Contains(const QPoint& point, bool byPosition) const
{
    return LinkMeets(QRect(point.x - 3, point.y - 3, point.x + 3, point.y + 3), byPosition);
}

float Charge::GetCalibratedValue(int which) const
{
    return CalibratedPeakValue(*this, which);
}

float Charge::GetNormalizedValue(int kind) const
{
    return NormalizedPeakValue(*this, kind);
}

void Charge::UpdateValue(float& total)
{
    UpdatePeakValues(*this, total);
}

void Charge::WriteRow(NBigString& text) const
{
    // ReadRow depends on this field order, with the count ahead of the identifiers. It starts at
    // the id, so the leading 2 must have been consumed before it is called.
    AppendSpotField(text, 2);
    AppendSpotField(text, GetId());
    AppendSpotField(text, m_charge);
    AppendSpotField(text, GetChildren().GetCount());
    for (const BaseSpot* m : GetChildren())
        AppendSpotField(text, m->GetId());
    WriteStatus(text);
    text.AppendChar('\n');
}

bool Charge::ReadRow(SpotTextReader& text, std::unique_ptr<NDynamicArray<int>>& memberIds)
{
    memberIds.reset();
    std::int32_t id = 0;
    std::int32_t charge = 0;
    std::int32_t count = 0;
    if (!text.ReadInt(id) || !text.ReadInt(charge) || !text.ReadInt(count))
        return false;
    // Tested before anything is allocated, so a count larger than the remaining text could hold is
    // refused early. A count of 0 or below passes and leaves memberIds null.
    if (count > text.GetRemainingNumberRoom())
        return false;
    SetId(id);
    m_charge = charge;
    if (count >= 1)
    {
        auto ids = std::make_unique<NDynamicArray<int>>(count);
        for (int i = 0; i < count; ++i)
        {
            std::int32_t member = 0;
            if (!text.ReadInt(member))
                return false;
            if (!ids->Add(member))
                throw QMemoryException();
        }
        // Handed over only when complete, so a member that cannot be read leaves memberIds null.
        memberIds = std::move(ids);
    }
    return ReadStatus(text);
}

void Charge::WriteValues(NBigString& text) const
{
    // The identifier is enough here, because UpdateFromIsotopes takes position and values from the
    // main isotope.
    NNumberStr id;
    id.SetInt(GetId(), 0);
    text.Append(id, NStr("\n"));
}

bool Charge::ReadValues(SpotTextReader&, int)
{
    return true;
}

void Charge::UpdateFromMembers()
{
    const NDynamicArray<BaseSpot*>& members = GetChildren();
    if (members.GetCount() > 0)
    {
        QRect box = kEmptyRect;
        for (const BaseSpot* member : members)
        {
            WidenBox(box, member->GetBounds());
        }
        m_box = box;
        GeometryChanged();
    }
    UpdateFromIsotopes();
}

void Charge::UpdateFromIsotopes()
{
    DisplayChanged();
    m_mainIsotope = nullptr;
    m_monoisotopicIsotope = nullptr;
    const NDynamicArray<BaseSpot*>& members = GetChildren();
    const int n = members.GetCount();
    if (n >= 2)
    {
        const MainIsotopes found = FindMainIsotopes(*this);
        // An index outside 0 to n - 1 leaves its pointer null; the two are checked separately, so
        // one can be set without the other.
        if (found.apex >= 0 && found.apex < n)
            m_mainIsotope = members[found.apex];
        if (found.first >= 0 && found.first < n)
            m_monoisotopicIsotope = members[found.first];
    }
    else if (n == 1)
    {
        m_mainIsotope = members[0];
        m_monoisotopicIsotope = members[0];
    }
    // Without a main isotope the position and values stay as they were.
    if (m_mainIsotope == nullptr)
        return;
    BaseSpot& main = *m_mainIsotope;
    SetPosition(main.GetX(), main.GetY());
    SetPositionAndMeasures(main.GetPosition(), main);
    SetArea(main.GetArea());
    GetValues().Set(SpotValue::kArea, main.GetValues().Get(SpotValue::kArea));
}
